#pragma once

#include <QString>

namespace lumbra::reference {

class TransportRateCursor;

/// The rows the reference screens stand on in the shared master datasets: the
/// current activity, species and project, and the mills-and-trucks screen's
/// cursor. The new-record rules of the detail tables take their keys from here
/// (a new rate belongs to the current activity, a new species rate to the
/// current species …), whoever creates the row. A screen sets its value when
/// its master grid moves and clears it when it closes; an empty value means no
/// screen stands on that table and the rule leaves the column unset.
class CurrentRows {
public:
    static CurrentRows &instance();

    const QString &activity() const { return activity_; }
    void setActivity(const QString &codeAct) { activity_ = codeAct; }

    const QString &species() const { return species_; }
    void setSpecies(const QString &codeArb) { species_ = codeArb; }

    const QString &project() const { return project_; }
    void setProject(const QString &project) { project_ = project; }

    /// The mills-and-trucks cursor alive now, or nullptr (it registers itself).
    const TransportRateCursor *transportRates() const { return transportRates_; }

    /// Forgets every current row.
    void clear();

private:
    friend class TransportRateCursor;
    CurrentRows() = default;

    QString activity_;
    QString species_;
    QString project_;
    const TransportRateCursor *transportRates_ = nullptr;
};

}  // namespace lumbra::reference
