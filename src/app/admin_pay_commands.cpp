// Command line: pay entry and computation. Each command calls the pay operation the
// pay screen calls, through the same record rules and transactions.
#include "app/text.h"
#include "app/admin_support.h"
#include "app/errors.h"
#include "app/formats.h"
#include "app/settings.h"
#include "data/data_module.h"
#include "data/schema.h"
#include "pay/pay_context.h"
#include "pay/pay_entry.h"
#include "pay/pay_sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace lumbra::admin {

namespace {

/// A stored number as scripts read it: "." and every decimal the double holds.
QString number(double value)
{
    // Uses 15 significant digits in 'g' format, so 0.1 prints "0.1" and 1234.5 prints "1234.5".
    // Very large or very small values switch to exponent form.
    return QString::number(value, 'g', 15);
}

/// Answers the rules' questions from the options; messages go to stderr.
class CommandInteraction : public data::Interaction {
public:
    // Every question gets the same answer, the one the --yes option chose. Messages go to stderr
    // so that stdout holds only values.
    explicit CommandInteraction(bool yes) : yes_(yes) {}
    bool ask(const QString &) override { return yes_; }
    void inform(const QString &message) override { err() << message << "\n"; }

private:
    bool yes_;
};

/// The installation opened, with the command's interaction installed for its run.
class Session {
public:
    // The interaction is installed in the body, after both members are built. The destructor
    // clears it so the data module keeps no pointer to the destroyed member.
    Session(const QString &config, bool yes = false)
        : dm_(openInstallation(config)), interaction_(yes)
    {
        dm_.setInteraction(&interaction_);
    }
    ~Session() { dm_.setInteraction(nullptr); }
    data::RecordWriter &writer() { return dm_.writer(); }
    QSqlDatabase db() { return dm_.pay(); }

private:
    data::TDataModule1 &dm_;
    CommandInteraction interaction_;
};

// Adapts a C-string label for amountArgument, which parses the text as an amount with the given
// sign rule.
double numberArgument(const QString &text, const char *what,
                      fmt::AmountSign sign = fmt::AmountSign::Any)
{
    return amountArgument(text, u(what), sign);
}

/// The sign each entered pay column allows: a vacation payout is never negative.
fmt::AmountSign entrySign(const QString &column)
{
    // VACPAY and VACPAY_P refuse negatives; every other column accepts any sign.
    return column == QLatin1String("VACPAY") || column == QLatin1String("VACPAY_P")
               ? fmt::AmountSign::NotNegative
               : fmt::AmountSign::Any;
}

int payEnrol(const QStringList &args, const QString &config)
{
    QStringList rest = args;
    // --yes and --no may appear anywhere and are removed from the list. Giving both is a usage
    // error, as is anything but one employee number left over.
    const bool yes = rest.removeAll(u("--yes")) > 0;
    const bool no = rest.removeAll(u("--no")) > 0;
    if (rest.size() != 1 || (yes && no))
        return usageError(u("pay-enrol attend un numéro d'employé."));
    Session session(config, yes);
    switch (pay::enrolEmployee(session.writer(), settings().avantagePath, rest[0])) {
    case pay::Enrolment::Enrolled:
        printValue(u("INSCRIT"), rest[0]);
        break;
    case pay::Enrolment::AlreadyEnrolled:
        printValue(u("DEJA_INSCRIT"), rest[0]);
        break;
    // Declined without --no is refused with the question and a hint to answer. With --no it is the
    // chosen outcome: nothing is enrolled, and the command still prints NB_PAIE.
    case pay::Enrolment::Declined:
        if (!no)
            return refuse(pay::alreadyPaidQuestion().trimmed() + u(" (répondez avec --yes ou --no)"));
        break;
    }
    printValue(u("NB_PAIE"), QString::number(pay::payCount(session.db())));
    return kDone;
}

int payLine(const QStringList &args, const QString &config)
{
    QStringList rest;
    pay::WorkLineInput in;
    // --projet takes the next argument. A --projet given last falls through to the unknown-option
    // branch. --repetitif sets the paye flag.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--projet") && i + 1 < args.size())
            in.projet = args[++i];
        else if (args[i] == QLatin1String("--retarde"))
            in.retarde = true;
        else if (args[i] == QLatin1String("--repetitif"))
            in.paye = true;
        else if (args[i].startsWith(QLatin1String("--")))
            return usageError(QStringLiteral("Option inconnue : « %1 ».").arg(args[i]));
        else
            rest << args[i];
    }
    // The employee, contract, activity, quantity and rate are required, and the type is optional.
    if (rest.size() != 5 && rest.size() != 6)
        return usageError(u("pay-line attend EPNUM CONTRAT CODE_ACT QUANTITE TAUX [TYPE]."));
    in.epnum = rest[0];
    in.contrat = rest[1];
    in.codeAct = rest[2];
    // Both numbers are parsed before the installation is opened, so a bad number fails without
    // opening anything.
    in.quantite = numberArgument(rest[3], "Quantité");
    in.taux = numberArgument(rest[4], "Taux");
    // The operation checks the type and the contract, as it does for the screen.
    in.typeAct = rest.value(5).toUpper();
    Session session(config);
    const data::Record line = pay::addWorkLine(session.writer(), in);
    printValue(u("ID"), line.value(u("ID")).toString());
    printValue(u("TYPE"), line.text(u("TYPE_ACT")));
    printValue(u("MONTANT"), number(line.number(u("MONTANT"))));
    return kDone;
}

int payDeleteLine(const QStringList &args, const QString &config)
{
    bool ok = false;
    // Anything other than a single integer leaves ok false and gives a usage error.
    const qint64 id = args.size() == 1 ? args[0].toLongLong(&ok) : 0;
    if (!ok)
        return usageError(u("pay-delete-line attend le numéro (ID) d'une ligne."));
    Session session(config);
    pay::deleteWorkLine(session.writer(), id);
    return kDone;
}

int paySet(const QStringList &args, const QString &config)
{
    if (args.size() < 3)
        return usageError(u("pay-set attend EPNUM CONTRAT COLONNE=VALEUR…"));
    QVariantMap values;
    // Every COLONNE=VALEUR pair is checked before the session opens, so one bad pair means nothing
    // is written. eq <= 0 rejects both a missing '=' and an empty column name.
    for (const QString &a : args.mid(2)) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return usageError(QStringLiteral("« %1 » n'est pas de la forme COLONNE=VALEUR.").arg(a));
        const QString column = a.left(eq).toUpper();
        if (!pay::isEnteredPayColumn(column))
            return refuse(QStringLiteral("La colonne %1 ne se saisit pas.").arg(column));
        values.insert(column, amountArgument(a.mid(eq + 1), column, entrySign(column)));
    }
    Session session(config);
    // Finds the pay row of this employee and contract; the values go to that single row.
    const qint64 id = pay::payRowOf(session.db(), args[0], args[1]);
    pay::setPayRowEntries(session.writer(), id, values);
    return kDone;
}

int payDesired(const QStringList &args, const QString &config)
{
    if (args.size() != 4)
        return usageError(u("pay-desired attend EPNUM CONTRAT H|M|C MONTANT."));
    // H selects the worker side, which is also the default; M and C change it, and any other
    // letter is a usage error.
    const QString side = args[2].toUpper();
    pay::DesiredFor forSide = pay::DesiredFor::Worker;
    if (side == QLatin1String("M"))
        forSide = pay::DesiredFor::Machine;
    else if (side == QLatin1String("C"))
        forSide = pay::DesiredFor::Contractor;
    else if (side != QLatin1String("H"))
        return usageError(u("Le côté est H (homme), M (machine) ou C (contrat)."));
    const double amount = numberArgument(args[3], "Montant", fmt::AmountSign::NotNegative);
    Session session(config);
    const qint64 id = pay::payRowOf(session.db(), args[0], args[1]);
    pay::applyDesired(session.writer(), id, forSide, amount);
    return kDone;
}

int payRecompute(const QStringList &args, const QString &config)
{
    if (args.size() != 1)
        return usageError(u("pay-recompute attend un numéro d'employé."));
    Session session(config);
    printValue(u("LIGNES_ECRITES"),
               QString::number(pay::recomputeEmployee(session.writer(), args[0])));
    return kDone;
}

int payShow(const QStringList &args, const QString &config)
{
    if (args.size() != 1)
        return usageError(u("pay-show attend un numéro d'employé."));
    Session session(config);
    QSqlDatabase db = session.db();
    // The SDERP columns of the schema give both the header line and the order of the cells in each
    // row.
    const db::TableDef *table = db::paySchema().table(u("SDERP"));
    QStringList columns;
    for (const db::ColumnDef &c : table->columns)
        columns << c.name;
    out() << columns.join(QLatin1Char('\t')) << '\n';
    // Only the employee's rows for the period that currentPeriodEnd reports are listed.
    QSqlQuery q = pay::payRowsQuery(args[0], pay::currentPeriodEnd(db)).run(db);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(columns[i]);
            // Index i of the query's columns matches index i of the schema's columns, which tells
            // whether the cell prints as a number.
            const db::ColumnType type = table->columns[static_cast<size_t>(i)].type;
            const bool numeric = type == db::ColumnType::Number || type == db::ColumnType::Currency;
            // The query says what is NULL: a driver's empty value may hold a typed 0.
            cells << (q.isNull(columns[i]) ? QString()
                      : numeric            ? number(v.toDouble())
                                           : v.toString());
        }
        out() << cells.join(QLatin1Char('\t')) << '\n';
    }
    // The footer totals are computed with the writer's pay context, after the rows have been
    // printed.
    const pay::PayFooter footer = pay::payFooter(db, args[0], pay::payContext(session.writer()));
    printValue(u("SALAIRE_HOMME"), number(footer.salaireHomme));
    printValue(u("MACHINE"), number(footer.machine));
    printValue(u("NB_PAIE"), QString::number(pay::payCount(db)));
    return kDone;
}

const Command kPayCommands[] = {
    {"pay-enrol",
     "  pay-enrol EPNUM            inscrit un employé d'AVANTAGE à la paie de la période\n",
     "Usage : lumbra-admin [--config FICHIER] pay-enrol EPNUM [--yes|--no]\n"
     "Inscrit l'employé EPNUM d'AVANTAGE à la paie de la période, avec ses revenus et\n"
     "déductions. S'il a déjà une paie pour la période, --yes la garde et l'inscrit,\n"
     "--no n'inscrit rien. Affiche INSCRIT= ou DEJA_INSCRIT=, puis NB_PAIE=.\n",
     payEnrol},
    {"pay-line",
     "  pay-line EPNUM CONTRAT CODE_ACT QUANTITE TAUX [TYPE]  ajoute une ligne de travail\n",
     "Usage : lumbra-admin [--config FICHIER] pay-line EPNUM CONTRAT CODE_ACT QUANTITE TAUX\n"
     "                     [TYPE] [--projet P] [--retarde] [--repetitif]\n"
     "Ajoute une ligne de travail à la paie de l'employé (TYPE : H homme, M machine,\n"
     "C contrat, A avance) et recalcule sa paie du contrat. Sans TYPE, la ligne prend\n"
     "le type du taux de l'activité égal à TAUX, sinon du premier taux de l'activité,\n"
     "sinon H. Un TAUX de 9999 ou plus prend le taux de l'employé. Les nombres\n"
     "s'écrivent avec un point. Affiche ID=, TYPE= et MONTANT=.\n",
     payLine},
    {"pay-delete-line",
     "  pay-delete-line ID         efface une ligne de travail\n",
     "Usage : lumbra-admin [--config FICHIER] pay-delete-line ID\n"
     "Efface la ligne de travail ID et recalcule la paie de son contrat.\n",
     payDeleteLine},
    {"pay-set",
     "  pay-set EPNUM CONTRAT COLONNE=VALEUR...  saisit des montants d'une paie\n",
     "Usage : lumbra-admin [--config FICHIER] pay-set EPNUM CONTRAT COLONNE=VALEUR...\n"
     "Saisit sur la paie du contrat les avances (AVANCE_H, AVANCE_M, AVANCE_C), les\n"
     "paies de vacances (VACPAY, VACPAY_P, plafonnées au solde) et les revenus et\n"
     "déductions supplémentaires (AUTRD1 à AUTRD20, AUTD1 à AUTD20) et, avec l'option\n"
     "des heures, les heures assurables (NB_HRE_CHO), puis recalcule. Ce que la paie\n"
     "calcule (vacances, montants fixes et pourcentages de la fiche de l'employé) est\n"
     "refusé.\n",
     paySet},
    {"pay-desired",
     "  pay-desired EPNUM CONTRAT H|M|C MONTANT  verse un montant désiré\n",
     "Usage : lumbra-admin [--config FICHIER] pay-desired EPNUM CONTRAT H|M|C MONTANT\n"
     "Inscrit l'avance qui fait verser MONTANT à l'employé (H), à la machine (M) ou au\n"
     "travailleur autonome (C) sur la paie du contrat, puis recalcule.\n",
     payDesired},
    {"pay-recompute",
     "  pay-recompute EPNUM        recalcule les paies d'un employé\n",
     "Usage : lumbra-admin [--config FICHIER] pay-recompute EPNUM\n"
     "Recalcule chaque paie de l'employé pour la période ; une paie inchangée n'est pas\n"
     "réécrite. Affiche LIGNES_ECRITES=.\n",
     payRecompute},
    {"pay-show",
     "  pay-show EPNUM             affiche les paies d'un employé\n",
     "Usage : lumbra-admin [--config FICHIER] pay-show EPNUM\n"
     "Affiche les paies de l'employé pour la période, une par ligne, colonnes séparées\n"
     "par des tabulations sous les noms des colonnes de SDERP, puis SALAIRE_HOMME=,\n"
     "MACHINE= et NB_PAIE=.\n",
     payShow},
};

}  // namespace

std::span<const Command> payCommands()
{
    return kPayCommands;
}

}  // namespace lumbra::admin
