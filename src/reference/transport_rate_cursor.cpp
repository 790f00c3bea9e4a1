#include "reference/transport_rate_cursor.h"

#include "reference/current_rows.h"

namespace lumbra::reference {

TransportRateCursor::TransportRateCursor()
{
    CurrentRows::instance().transportRates_ = this;
}

TransportRateCursor::~TransportRateCursor()
{
    CurrentRows &rows = CurrentRows::instance();
    if (rows.transportRates_ == this)
        rows.transportRates_ = nullptr;
}

void TransportRateCursor::setCurrentPlaces(const QString &codeMunic, const QString &codeCadas)
{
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

BoundSql TransportRateCursor::ratesQuery() const
{
    return {QStringLiteral("SELECT rowid, * FROM Taux_tr WHERE Usine = ? AND Camion = ? "
                           "AND No_municip = ? ORDER BY Codearb"),
            {mill_, truck_, place()}};
}

}  // namespace lumbra::reference
