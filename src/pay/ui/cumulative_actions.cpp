/*
 * Runs the three direct operations on the cumulatives per contract from the main window. Each
 * entry point asks its prompt or question and returns at once on a cancel or a "no". Otherwise it
 * hands a pay operation to runShowing, which builds a writer whose questions go to message boxes,
 * runs the operation inside guarded, then shows any balance conflicts and the closing message.
 */
#include "pay/ui/cumulative_actions.h"
#include "app/text.h"

#include "app/settings.h"
#include "data/data_module.h"
#include "pay/cumulatives.h"
#include "widgets/messages.h"

#include <QDate>
#include <QInputDialog>

namespace lumbra::ui {

namespace {

/// Runs operation on the pay database with a writer whose questions the user answers;
/// then shows done (when given), and the balances AVANTAGE kept, if any.
void runShowing(QWidget *parent, const QString &done,
                const std::function<pay::CumulativeCounts(data::RecordWriter &)> &operation)
{
    // The operation, the conflicts message and the closing message all run in this one lambda, so
    // an exception from the operation skips both messages below.
    guarded(parent, [&] {
        MessageBoxInteraction interaction(parent);
        data::RecordWriter writer = data::TDataModule1::instance().newWriter(interaction);
        const auto counts = operation(writer);
        // The conflicts, one per line, are shown before the closing message, and only when there
        // is at least one.
        if (!counts.balanceConflicts.isEmpty())
            showMessage(parent, counts.balanceConflicts.join(u'\n'));
        if (!done.isEmpty())
            showMessage(parent, done);
    });
}

}  // namespace

void reverseCumulativesOfAPeriod(QWidget *parent)
{
    bool ok = false;
    // The prompt is prefilled with a sample date; the text typed, unchecked, is the period end
    // passed to reversePeriod.
    const QString end = QInputDialog::getText(parent, u("Date de fin à renverser"), u("Entrer"),
                                              QLineEdit::Normal, u("2016/12/31"), &ok);
    if (!ok)
        return;
    runShowing(parent, u("Terminée !!!"), [&](data::RecordWriter &writer) {
        return pay::reversePeriod(writer, settings().avantagePath, end);
    });
}

void rebuildCumulatives(QWidget *parent)
{
    if (!askYesNo(parent, u("Désirez-vous réellement reconstruire vos cumulatifs, a partir de "
                            "l'historique des paies ? ")))
        return;
    runShowing(parent, {}, [](data::RecordWriter &writer) {
        // The year is the current calendar year at the moment of the run; the user does not choose
        // it.
        return pay::rebuildCumulatives(writer, QDate::currentDate().year());
    });
}

void mergeCumulatives(QWidget *parent)
{
    if (!askYesNo(parent, u("Désirez-vous réellement fusionner vos cumulatifs par contrat ? ")))
        return;
    runShowing(parent, u("Fusion terminée "),
               [](data::RecordWriter &writer) { return pay::mergeCumulatives(writer); });
}

}  // namespace lumbra::ui
