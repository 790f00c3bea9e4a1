/*
 * Describes each reference print as a PrintSource: its statement, its title, an optional template
 * file, a grouping column and the printed columns with their pictures. The report registration
 * passes these to makePrintReport, which uses the statement and the title; the group and column
 * lists describe the built-in layout. Each function builds and returns a new value, so a caller
 * may change it without affecting the next call. The project list takes its statement from
 * projectsQuery, so the print and the project grid agree.
 */
#include "reference/prints.h"

#include "reference/projects.h"

namespace lumbra::reference {

namespace {
// Pictures shared by the rate columns: three decimals for class rates, and two decimals with a
// dollar sign for money.
const QString kRatePicture = QStringLiteral("0.000");
const QString kMoneyPicture = QStringLiteral("0.00$");
}  // namespace

PrintSource activitiesAndRatesPrint()
{
    PrintSource p;
    p.title = QStringLiteral("LISTES DES ACTIVITÉS ET DES TAUX");
    p.templateName = QStringLiteral("ActTrav.rtm");
    // Rows are sorted by CODE_ACT first, which keeps each group's rows together under the CODE_ACT
    // group header. The INNER JOIN leaves out any activity that has no rate.
    p.query.sql = QStringLiteral(
        "SELECT Activite.CODE_ACT, Activite.NOM_ACT, Activite.CONTRAT, Activite.CODE_KORVO, "
        "Activite.NO_CSST, Taux.TYPE_ACT, Taux.DESCRIP, Taux.TAUX_CLAS, Taux.CLASSE "
        "FROM Activite INNER JOIN Taux ON Activite.CODE_ACT = Taux.CODE_ACT "
        "ORDER BY Activite.CODE_ACT, Taux.DESCRIP");
    p.groupColumn = QStringLiteral("CODE_ACT");
    p.groupColumns = {{QStringLiteral("CODE_ACT"), QStringLiteral("Code act."), {}},
                      {QStringLiteral("NOM_ACT"), QStringLiteral("Nom"), {}},
                      {QStringLiteral("CONTRAT"), QStringLiteral("Contrat"), {}}};
    p.columns = {{QStringLiteral("DESCRIP"), QStringLiteral("Descrip"), {}},
                 {QStringLiteral("TAUX_CLAS"), QStringLiteral("Taux"), kRatePicture},
                 {QStringLiteral("TYPE_ACT"), QStringLiteral("Type"), {}}};
    return p;
}

PrintSource speciesAndRatesPrint()
{
    PrintSource p;
    // templateName stays empty, so the built-in layout is the only layout this print has.
    p.title = QStringLiteral("Liste des essences et des taux");
    // The LEFT JOIN keeps a species that has no rate as one row whose Taux_cd columns are null, so
    // its group header still prints.
    p.query.sql = QStringLiteral(
        "SELECT Ess_inv.CODEARB, Ess_inv.ARBRE, Ess_inv.UNITE_PAIE, Taux_cd.ACTIVITE, "
        "Taux_cd.COUPE, Taux_cd.DEBARD_H, Taux_cd.DEBARD_M, Taux_cd.DEBARD_SCH, "
        "Taux_cd.DEBARD_SCM "
        "FROM Ess_inv LEFT JOIN Taux_cd ON Ess_inv.CODEARB = Taux_cd.CODEARB "
        "ORDER BY Ess_inv.CODEARB, Taux_cd.ACTIVITE");
    p.groupColumn = QStringLiteral("CODEARB");
    p.groupColumns = {{QStringLiteral("CODEARB"), QStringLiteral("Code"), {}},
                      {QStringLiteral("ARBRE"), QStringLiteral("Description"), {}},
                      {QStringLiteral("UNITE_PAIE"), QStringLiteral("Unité paie"), {}}};
    p.columns = {{QStringLiteral("ACTIVITE"), QStringLiteral("Activité"), {}},
                 {QStringLiteral("COUPE"), QStringLiteral("Coupe"), kMoneyPicture},
                 {QStringLiteral("DEBARD_H"), QStringLiteral("Débard. homme"), kMoneyPicture},
                 {QStringLiteral("DEBARD_M"), QStringLiteral("Débard. machine"), kMoneyPicture},
                 {QStringLiteral("DEBARD_SCH"), QStringLiteral("Débard. s/c homme"),
                  kMoneyPicture},
                 {QStringLiteral("DEBARD_SCM"), QStringLiteral("Débard. s/c machine"),
                  kMoneyPicture}};
    return p;
}

PrintSource crewListPrint()
{
    PrintSource p;
    p.title = QStringLiteral("Liste des équipes");
    p.templateName = QStringLiteral("Liste_equipe.rtm");
    // Each role's employee joined to the pay database's copy of AVANTAGE's
    // employees; names aliased per role so the template tells them apart.
    p.query.sql = QStringLiteral(
        "SELECT E.*, DH.EPNOM AS DH_EPNOM, DH.EPNOM2 AS DH_EPNOM2, "
        "DM.EPNOM AS DM_EPNOM, DM.EPNOM2 AS DM_EPNOM2, "
        "B1.EPNOM AS B1_EPNOM, B1.EPNOM2 AS B1_EPNOM2, B2.EPNOM AS B2_EPNOM, "
        "B2.EPNOM2 AS B2_EPNOM2, B3.EPNOM AS B3_EPNOM, B3.EPNOM2 AS B3_EPNOM2, "
        "B4.EPNOM AS B4_EPNOM, B4.EPNOM2 AS B4_EPNOM2 "
        "FROM EQUIPE E "
        "LEFT JOIN Employ DH ON DH.EPNUM = E.DEBARD_H "
        "LEFT JOIN Employ DM ON DM.EPNUM = E.DEBARD_M "
        "LEFT JOIN Employ B1 ON B1.EPNUM = E.BUCHERON1 "
        "LEFT JOIN Employ B2 ON B2.EPNUM = E.BUCHERON2 "
        "LEFT JOIN Employ B3 ON B3.EPNUM = E.BUCHERON3 "
        "LEFT JOIN Employ B4 ON B4.EPNUM = E.BUCHERON4 "
        "ORDER BY E.EQUIPE");
    p.groupColumn = QStringLiteral("EQUIPE");
    p.groupColumns = {{QStringLiteral("EQUIPE"), QStringLiteral("Numéro d'équipe :"), {}}};
    // Each role names the EQUIPE columns for its employee, activity and share, along with the
    // alias prefix used in the statement above. The name columns are built from the prefix, so it
    // must match those aliases.
    const struct {
        const char *prefix;
        const char *employee;
        const char *activity;
        const char *share;
        QString caption;
    } roles[] = {
        {"DH", "DEBARD_H", "ACT_DEBH", "PART_DEBH", QStringLiteral("Débardage homme")},
        {"DM", "DEBARD_M", "ACT_DEBM", "PART_DEBM", QStringLiteral("Débardage machine")},
        {"B1", "BUCHERON1", "ACT_BUC1", "PART_BUC1", QStringLiteral("Coupe 1")},
        {"B2", "BUCHERON2", "ACT_BUC2", "PART_BUC2", QStringLiteral("Coupe 2")},
        {"B3", "BUCHERON3", "ACT_BUC3", "PART_BUC3", QStringLiteral("Coupe 3")},
        {"B4", "BUCHERON4", "ACT_BUC4", "PART_BUC4", QStringLiteral("Coupe 4")},
    };
    // Each of the six roles adds five detail columns, 30 in all. For DH they are DEBARD_H,
    // DH_EPNOM, DH_EPNOM2, ACT_DEBH and PART_DEBH.
    for (const auto &r : roles) {
        const QString prefix = QLatin1String(r.prefix);
        p.columns.push_back({QLatin1String(r.employee), r.caption, {}});
        p.columns.push_back({prefix + QStringLiteral("_EPNOM"), QStringLiteral("Nom"), {}});
        p.columns.push_back({prefix + QStringLiteral("_EPNOM2"), QStringLiteral("Prénom"), {}});
        p.columns.push_back({QLatin1String(r.activity), QStringLiteral("Activité"), {}});
        p.columns.push_back({QLatin1String(r.share), QStringLiteral("Part"), {}});
    }
    return p;
}

PrintSource projectListPrint(bool onlyWithoutContract)
{
    PrintSource p;
    p.title = QStringLiteral("LISTE DES PROJETS DE LA PAIE");
    // Uses the same statement as the project grid, so the print follows the grid's filter and
    // order. groupColumn stays empty, so this print has no group.
    p.query = projectsQuery(onlyWithoutContract);
    p.columns = {{QStringLiteral("PROJET"), QStringLiteral("Code"), {}},
                 {QStringLiteral("NOMPROJ"), QStringLiteral("Nom"), {}},
                 {QStringLiteral("CONTRAT"), QStringLiteral("Contrat"), {}}};
    return p;
}

}  // namespace lumbra::reference
