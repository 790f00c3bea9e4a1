#pragma once

#include "data/bound_sql.h"

#include <QString>
#include <QVariantMap>

namespace lumbra::reference {

/// Where the mills-and-trucks screen stands: the current mill, truck,
/// municipality and cadastre, and which of the municipality and cadastre grids
/// last changed row. A transport rate belongs to a mill, a truck and one place,
/// either a municipality or a cadastre: the place is the municipality when its
/// grid moved last, otherwise the cadastre (also before either has moved).
///
/// The screen owns one and gives newRateValues() to every rate it inserts.
class TransportRateCursor {
public:

    void setMill(const QString &code) { mill_ = code; }
    void setTruck(const QString &code) { truck_ = code; }
    const QString &mill() const { return mill_; }
    const QString &truck() const { return truck_; }

    /// The grids' current rows when the screen opens: remembered without
    /// choosing either, so the cadastre holds until a grid moves.
    void setCurrentPlaces(const QString &codeMunic, const QString &codeCadas);
    /// The municipality grid moved to codeMunic: the municipality is chosen.
    void municipalityMoved(const QString &codeMunic);
    /// The cadastre grid moved to codeCadas: the cadastre is chosen.
    void cadastreMoved(const QString &codeCadas);

    bool municipalityChosen() const { return municipalityChosen_; }
    const QString &municipality() const { return municipality_; }
    const QString &cadastre() const { return cadastre_; }
    /// The code a new rate takes as `No_municip`.
    QString place() const { return municipalityChosen_ ? municipality_ : cadastre_; }

    /// What a new rate takes from here: `Usine`, `Camion` and `No_municip`.
    QVariantMap newRateValues() const;

    /// The transport rates of the current mill, truck and place, by species.
    data::BoundSql ratesQuery() const;

private:
    QString mill_;
    QString truck_;
    QString municipality_;
    QString cadastre_;
    bool municipalityChosen_ = false;
};

}  // namespace lumbra::reference
