/*
 * Renames a species code in every table that holds it, and supplies the species screen's
 * statements along with the diameter classes and column names of its stem-rate tab. The rename
 * trims and checks the new code, then runs one UPDATE per table inside one transaction, committed
 * after the last UPDATE.
 */
#include "reference/species.h"

#include "app/errors.h"
#include "data/transaction.h"

namespace lumbra::reference {

namespace {
// Matches the width of CODEARB. A trimmed code of 16 characters is refused before any update runs.
constexpr int kSpeciesCodeWidth = 15;
constexpr int kFirstStemClass = 10;
constexpr int kLastStemClass = 98;
}  // namespace

QStringList speciesRenameTables()
{
    return {QStringLiteral("Mesuapp"), QStringLiteral("Invpe"),   QStringLiteral("Tra_real"),
            QStringLiteral("Trav_pay"), QStringLiteral("Taux_cd"), QStringLiteral("Ess_inv")};
}

bool renameSpecies(data::RecordWriter &writer, const QString &oldCode, const QString &newCode)
{
    // Example: " SAB " becomes "SAB". A blank code returns false without touching the database.
    const QString code = newCode.trimmed();
    if (code.isEmpty())
        return false;
    if (code.size() > kSpeciesCodeWidth) {
        throw UserError(QStringLiteral("La valeur « %1 » est trop longue pour le champ CODEARB "
                                       "(%2 caractères au plus).")
                            .arg(code)
                            .arg(kSpeciesCodeWidth));
    }
    QSqlDatabase db = writer.database();
    data::Transaction tx(db);
    // Table names come from the fixed list above; the codes are bound.
    for (const QString &table : speciesRenameTables()) {
        // Each UPDATE binds the new code first and the old one second, matching the order of SET
        // and WHERE.
        data::execBound(db, QStringLiteral("UPDATE %1 SET CODEARB = ? WHERE CODEARB = ?").arg(table),
                  {code, oldCode});
    }
    tx.commit();
    return true;
}

data::BoundSql speciesQuery()
{
    return {QStringLiteral("SELECT rowid, * FROM Ess_inv ORDER BY CODEARB"), {}};
}

data::BoundSql speciesRatesQuery(const QString &codeArb)
{
    return {QStringLiteral("SELECT rowid, * FROM Taux_cd WHERE CODEARB = ? ORDER BY ACTIVITE"),
            {codeArb}};
}

QList<int> stemDiameterClasses()
{
    QList<int> out;
    // Runs from 10 to 98 in steps of 2: (98 − 10) / 2 + 1 = 45 classes.
    for (int d = kFirstStemClass; d <= kLastStemClass; d += 2)
        out << d;
    return out;
}

QString stemClassCaption(int diameter)
{
    return QString::number(diameter) + QStringLiteral("cm");
}

QStringList stemClassColumns(int diameter)
{
    const QString d = QString::number(diameter);
    // Example: 12 gives COUPE12, DEBARD12 and CUBE12.
    return {QStringLiteral("COUPE") + d, QStringLiteral("DEBARD") + d, QStringLiteral("CUBE") + d};
}

}  // namespace lumbra::reference
