/*
 * Copies owners read from the geomatics database and employees read from AVANTAGE's EMPLOY into
 * AVANTAGE's supplier or client table, and writes the owners' share totals into their supplier
 * records. owners and employees build Party rows, and upsert writes them into the table that a
 * TargetFields constant names, inside one WriteGroup with a single sync at the end. Every key's
 * length is checked against the target's key field before any record is touched. MaJAction_prod
 * sums shares per run of consecutive ACTION rows and only edits suppliers already on file.
 */
#include "accounting/master_data_sync.h"
#include "app/text.h"

#include "accounting/pay_bank_records.h"
#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/write_group.h"
#include "data/dbf/dbf_table.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <memory>
#include <vector>

namespace lumbra::accounting {

namespace {

using avantage::AvaTable;

/// One owner or employee as the target record receives it.
struct Party {
    QString key;  ///< "000000" + number
    QString name;
    QString address;
    QString town;
    QString postalCode;
    QString phone;
    QString representative;  ///< owners only; written only when not empty
};

/// The fields of a target table (suppliers or clients).
struct TargetFields {
    const char *table, *key, *name, *address, *town, *postalCode, *phone, *representative;
    bool supplier;
};

// The supplier flag makes upsert fill the payable accounts FCAP and FRAP and set the supplier
// flags; the client table instead gets CCAR and its own flags, and its phone field is CTELR.
constexpr TargetFields kSuppliers{"FOURNI", "FNUM", "FNOM", "FADR", "FVIL",
                                  "FCOD",   "FTEL", "FRESP", true};
constexpr TargetFields kClients{"CLIENT", "CNUM",  "CNOM", "CADR", "CVIL",
                                "CCOD",   "CTELR", "CRESP", false};

// Length of a field in the table's DBF layout, used both to check keys and to cut values; a field
// absent from the layout raises a French UserError naming the field and the file.
int widthOf(AvaTable &t, const char *field)
{
    const dbf::FieldInfo *f = t.dbf().layout().find(field);
    if (!f)
        throw UserError(u("Le champ %1 manque dans %2.").arg(u(field), t.fileName()));
    return f->length;
}

QString queryError(const QSqlQuery &q)
{
    return u("Lecture de la base de géomatique impossible : %1").arg(q.lastError().text());
}

/// Owners in the data module's order: "SELECT * FROM Inf_prod ORDER BY Nom_prod".
std::vector<Party> owners(QSqlDatabase geomatics)
{
    QSqlQuery q(geomatics);
    if (!q.exec(u("SELECT * FROM Inf_prod ORDER BY Nom_prod")))
        throw UserError(queryError(q));
    std::vector<Party> out;
    while (q.next()) {
        const auto text = [&q](const char *column) { return q.value(u(column)).toString(); };
        // No_act is trimmed before partyNumberOf adds the "000000" prefix; the residence phone is
        // cut to 12 characters here, and put later cuts it again to the target field's width.
        out.push_back({partyNumberOf(text("No_act").trimmed()), text("Nom_prod"),
                       text("Adresse"), text("Municip"), text("Code_post"),
                       text("Tel_res").left(12), text("Repres")});
    }
    return out;
}

/// AVANTAGE's employees in the name order the program keeps them in.
std::vector<Party> employees(const QString &folder)
{
    auto employ = AvaTable::open(folder, u("EMPLOY"), true);
    employ->setOrder(u("EPNOM"));
    std::vector<Party> out;
    for (bool more = employ->first(); more; more = employ->next())
        out.push_back({partyNumberOf(employ->text(u("EPNUM"))),
                       employ->text(u("EPNOM")).trimmed() + u(", ") + employ->text(u("EPNOM2")),
                       employ->text(u("EADR")), employ->text(u("EPVIL")),
                       employ->text(u("ECOD")), employ->text(u("ETEL")), QString()});
    return out;
}

/// The upsert common to the four copies: found by key, else appended with its key.
SyncCounts upsert(const QString &folder, const TargetFields &f, const std::vector<Party> &rows)
{
    // SOLDE's first record gives the default payable and receivable accounts; with no record they
    // stay empty. The inner block closes SOLDE once they are read.
    QString defaultPayable;
    QString defaultReceivable;
    {
        auto solde = AvaTable::open(folder, u("SOLDE"), true);
        if (solde->first()) {
            defaultPayable = solde->text(u("SDEFCAP"));
            defaultReceivable = solde->text(u("SdefCar"));
        }
    }
    // One journal sync for the whole copy, at the sync point below.
    avantage::WriteGroup group;
    auto target = AvaTable::open(folder, u(f.table));
    target->setOrder(u(f.key));
    const int keyWidth = widthOf(*target, f.key);
    // Every key is checked before the first edit or append: number "1234" gives "0000001234", 10
    // characters, so against a key field of width 8 the whole copy is refused with nothing
    // written.
    for (const Party &p : rows) {
        if (p.key.size() > keyWidth)
            throw UserError(u("Le numéro %1 dépasse les %2 caractères de %3.%4 ; rien n'a été "
                              "mis à jour.")
                                .arg(p.key)
                                .arg(keyWidth)
                                .arg(u(f.table), u(f.key)));
    }
    // Cuts the text to the field's width with left(), so a 40-character name in a 30-character
    // field keeps its first 30 characters.
    const auto put = [&](const char *field, const QString &text) {
        target->setValue(u(field), text.left(widthOf(*target, field)));
    };
    // An account already chosen on the record is kept; only a field whose text is empty receives
    // the default.
    const auto putWhenEmpty = [&](const char *field, const QString &value) {
        if (target->text(u(field)).isEmpty())
            put(field, value);
    };

    SyncCounts counts;
    for (const Party &p : rows) {
        // Looked up on the key order set above: a found record is edited in place and counted as
        // updated, otherwise a record is appended with the key set and counted as created.
        if (target->findKey({p.key})) {
            target->edit();
            ++counts.updated;
        } else {
            target->append();
            target->setValue(u(f.key), p.key);
            ++counts.created;
        }
        put(f.name, p.name);
        put(f.address, p.address);
        put(f.town, p.town);
        put(f.postalCode, p.postalCode);
        put(f.phone, p.phone);
        if (!p.representative.isEmpty())
            put(f.representative, p.representative);
        // The flags below are set on every write, on new and existing records alike, while the
        // accounts are filled only when blank.
        if (f.supplier) {
            putWhenEmpty("FCAP", defaultPayable);
            putWhenEmpty("FRAP", defaultPayable);
            target->setValue(u("FESCTAX"), false);
            target->setValue(u("FFRA"), true);
            target->setValue(u("FCONDJR"), false);
        } else {
            putWhenEmpty("CCAR", defaultReceivable);
            target->setValue(u("CNIVTAX"), 1);
            target->setValue(u("CCPRIXV"), 1);
            target->setValue(u("CESCTAX"), false);
            target->setValue(u("CFRA"), true);
            target->setValue(u("CRAR"), QString());
        }
        target->post();
    }
    // One sync after all records are posted, inside the WriteGroup opened above.
    target->sync();
    return counts;
}

}  // namespace

SyncCounts MaJProd_fourni(const QString &folder, QSqlDatabase geomatics)
{
    return upsert(folder, kSuppliers, owners(geomatics));
}

SyncCounts MaJProd_client(const QString &folder, QSqlDatabase geomatics)
{
    return upsert(folder, kClients, owners(geomatics));
}

SyncCounts MaJEmp_client(const QString &folder)
{
    return upsert(folder, kClients, employees(folder));
}

SyncCounts MaJEmp_fourni(const QString &folder)
{
    return upsert(folder, kSuppliers, employees(folder));
}

SyncCounts MaJAction_prod(const QString &folder, QSqlDatabase geomatics)
{
    // Stored order: the rows are grouped as they follow one another.
    QSqlQuery q(geomatics);
    if (!q.exec(u("SELECT No_act, Nb_act, ANNULE FROM ACTION ORDER BY rowid")))
        throw UserError(queryError(q));
    struct Run {
        QString owner;
        qint64 shares = 0;
    };
    std::vector<Run> runs;
    while (q.next()) {
        const QString owner = q.value(0).toString().trimmed();
        // A new run starts whenever the owner differs from the previous row's: owner 12 in rows 1
        // and 2, then 15, then 12 again gives three runs, and 12's supplier record ends with the
        // last run's total.
        if (runs.empty() || runs.back().owner != owner)
            runs.push_back({owner, 0});
        // A row whose ANNULE is "O" still starts or continues a run but adds no shares, so an
        // owner with only cancelled rows gets FDEB 0.
        if (q.value(2).toString() != u("O"))
            runs.back().shares += q.value(1).toLongLong();
    }

    avantage::WriteGroup group;
    auto fourni = AvaTable::open(folder, u("FOURNI"));
    fourni->setOrder(u("FNUM"));
    const int keyWidth = widthOf(*fourni, "FNUM");
    SyncCounts counts;
    for (const Run &r : runs) {
        const QString key = partyNumberOf(r.owner);
        // A number too long for the key cannot be on file: as a missing supplier.
        if (key.size() > keyWidth || !fourni->findKey({key})) {
            ++counts.skipped;
            continue;
        }
        fourni->edit();
        fourni->setValue(u("FDEB"), static_cast<double>(r.shares));
        fourni->post();
        ++counts.updated;
    }
    fourni->sync();
    return counts;
}

}  // namespace lumbra::accounting
