/*
 * Keeps the screen's current mill, truck and places, and a flag for which place grid moved last.
 * place() reads the flag, and both newRateValues() and ratesQuery() go through place(), so a rate
 * inserted here belongs to the set the query shows.
 */
#include "reference/transport_rate_cursor.h"

namespace lumbra::reference {

void TransportRateCursor::setCurrentPlaces(const QString &codeMunic, const QString &codeCadas)
{
    // municipalityChosen_ is left untouched here.
    municipality_ = codeMunic;
    cadastre_ = codeCadas;
}

void TransportRateCursor::municipalityMoved(const QString &codeMunic)
{
    municipality_ = codeMunic;
    municipalityChosen_ = true;
}

void TransportRateCursor::cadastreMoved(const QString &codeCadas)
{
    cadastre_ = codeCadas;
    municipalityChosen_ = false;
}

QVariantMap TransportRateCursor::newRateValues() const
{
    return {{QStringLiteral("USINE"), mill_},
            {QStringLiteral("CAMION"), truck_},
            {QStringLiteral("NO_MUNICIP"), place()}};
}

data::BoundSql TransportRateCursor::ratesQuery() const
{
    return {QStringLiteral("SELECT rowid, * FROM Taux_tr WHERE Usine = ? AND Camion = ? "
                           "AND No_municip = ? ORDER BY Codearb"),
            {mill_, truck_, place()}};
}

}  // namespace lumbra::reference
