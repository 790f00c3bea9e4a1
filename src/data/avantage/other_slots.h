#pragma once

#include "data/avantage/avantage_schema.h"

#include <QString>
#include <QStringList>

#include <array>

namespace lumbra::avantage {

/// The definition of one slot as the company's REVADD (records 331 to 350) or DEDADD
/// (records 221 to 240) holds it, in stored order.
struct OtherSlot {
    bool defined = false;   ///< the file holds the record (a shorter file defines nothing)
    QString caption;        ///< SDREV / SDDED, trailing blanks removed
    QString account;        ///< RPOST / DPOST
    QString flags;          ///< REPREV / REPDED
    bool notSubject = false;  ///< REVADD.SAVIMPOS; false for deductions

    /// Whether character `position` (0-based) of the flag text is "O".
    bool flagAt(int position) const
    {
        return flags.size() > position && flags.at(position) == QLatin1Char('O');
    }
};

using OtherSlots = std::array<OtherSlot, kOtherCount>;

/// The twenty other revenues of the AVANTAGE company folder. Throws UserError when
/// REVADD cannot be read.
OtherSlots readOtherRevenues(const QString &folder);
/// The twenty other deductions of the AVANTAGE company folder. Throws UserError when
/// DEDADD cannot be read.
OtherSlots readOtherDeductions(const QString &folder);

/// The twenty captions, empty for the records the file lacks.
QStringList captions(const OtherSlots &defined);

}  // namespace lumbra::avantage
