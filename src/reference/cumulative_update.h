#pragma once

#include "data/record.h"
#include "data/record_writer.h"

#include <QDate>

namespace lumbra::reference {

/// What "Mise à jour des cumulatifs" did.
struct CumulativeUpdateResult {
    int transactionsCounted = 0;  ///< transactions in the window that found their inventory row
    int deliveriesCounted = 0;    ///< deliveries added to a "P" inventory row
};

/// "Mise à jour des cumulatifs": adds to the inventory rows (`Invpe`) the volumes
/// of the transactions and deliveries dated inside [from, to], both days
/// included whatever the time of day:
/// - each transaction, in table order, finds the first inventory row of its
///   `ID_TRANSAC` (without regard to case); "D" adds its `VOLUME` to
///   `VOL_DEMAND`, "E" to `VOL_ACCORD`, "R" to both `VOL_COUPE` and
///   `VOL_DEBARD`; other types change nothing;
/// - then each delivery whose inventory row has `PROVENANCE` "P" adds its
///   `VOL_BRUT` to `VOL_LIVRE`.
/// It adds to what the rows hold (running it twice counts the window twice).
/// An invalid date or a reversed window updates nothing. Every row is posted
/// through the write path, all in one transaction: an error leaves the
/// inventory as it was and throws UserError.
CumulativeUpdateResult updateCumulatives(data::RecordWriter &writer, const QDate &from,
                                         const QDate &to);

/// The same over the reference window of the settings row (`DATE_D_MEM`,
/// `DATE_F_MEM`) as the screen holds it, saved or not.
CumulativeUpdateResult updateCumulatives(data::RecordWriter &writer,
                                         const data::Record &constante);

}  // namespace lumbra::reference
