/*
 * Builds the transfer group: a blank cheque date, a starting cheque number read from AVANTAGE's
 * SOLDE record, the transfer button and a progress bar. Enter in the date or number box only moves
 * focus forward. transfer checks the date, reads what is to be booked, asks for confirmation, runs
 * transferPay with a progress hook, shows any warnings and the done message, and closes the dialog
 * on success.
 */
#include "accounting/ui/avantage_transfer.h"
#include "app/text.h"

#include "accounting/pay_transfer.h"
#include "accounting/pay_transfer_summary.h"
#include "accounting/ui/avantage.h"
#include "app/settings.h"
#include "data/avantage/ava_table.h"
#include "data/data_module.h"
#include "widgets/date_edit.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace lumbra::ui {

namespace {

/// Return and Enter on the watched boxes run `onEnter` with the box, and go no
/// further: the dialog never turns them into a click on a default button.
class EnterKeys : public QObject {
public:
    EnterKeys(QObject *parent, std::function<void(QObject *)> onEnter)
        : QObject(parent), onEnter_(std::move(onEnter)) {}

protected:
    // The keypad flag is masked out, so keypad Enter counts, while any other modifier such as
    // Shift lets the key pass through. Returning true consumes the key.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                onEnter_(watched);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QObject *)> onEnter_;
};

}  // namespace

AvantageTransferPart::AvantageTransferPart(TAvantage &screen, QVBoxLayout *layout)
    : screen_(screen)
{
    auto *group = new QGroupBox(u("Transfert de la paie dans Avantage"), &screen);
    group->setObjectName(u("transferGroup"));
    auto *form = new QFormLayout(group);
    wwDBDateTimePicker1 = new DateEdit(group);
    wwDBDateTimePicker1->setObjectName(u("wwDBDateTimePicker1"));
    // The date starts blank, so transfer refuses to run until one is chosen.
    wwDBDateTimePicker1->setValue(QDate());  // the clerk chooses the date
    form->addRow(u("Entrez la date d'émission des chèque :"), wwDBDateTimePicker1);
    No_cheq_d = new QLineEdit(u("0"), group);
    No_cheq_d->setObjectName(u("No_cheq_d"));
    form->addRow(u("Numéro de chèque de départ :"), No_cheq_d);
    SpeedButton1 = new QPushButton(u("Transfert des paies dans AVANTAGE"), group);
    SpeedButton1->setObjectName(u("SpeedButton1"));
    form->addRow(SpeedButton1);
    ProgressBar1 = new QProgressBar(group);
    ProgressBar1->setObjectName(u("ProgressBar1"));
    ProgressBar1->setValue(0);
    form->addRow(ProgressBar1);
    layout->addWidget(group);

    // The next cheque number of AVANTAGE.
    guarded(&screen, [this] {
        // Only the first SOLDE record is read. If there is none or the read fails, the box keeps
        // "0".
        auto solde = avantage::AvaTable::open(settings().avantagePath, u("SOLDE"), true);
        if (solde->first())
            No_cheq_d->setText(QString::number(solde->integer(u("SNOCHQB1"))));
    });
    QObject::connect(SpeedButton1, &QPushButton::clicked, &screen, [this] { transfer(); });

    // Enter in a box moves on to the next one and goes no further, so the dialog never
    // turns Enter typed after the date into a click on its default button; only on
    // the button does Enter ask for the transfer.
    auto *keys = new EnterKeys(group, [this](QObject *box) {
        if (box == wwDBDateTimePicker1)
            No_cheq_d->setFocus(Qt::TabFocusReason);
        else
            SpeedButton1->setFocus(Qt::TabFocusReason);
    });
    // The filter is installed on the two boxes only, so Enter on the button keeps its normal
    // behaviour.
    for (QObject *box : {static_cast<QObject *>(wwDBDateTimePicker1),
                         static_cast<QObject *>(No_cheq_d)})
        box->installEventFilter(keys);
}

bool AvantageTransferPart::transfer()
{
    if (wwDBDateTimePicker1->isBlank()) {
        showMessage(&screen_, accounting::emptyChequeDateMessage());
        return false;
    }
    // One question, naming what is about to be booked.
    accounting::PayToTransfer pay;
    // guarded returning false means reading the pay failed, and the transfer stops before asking.
    if (!guarded(&screen_, [&] {
            pay = accounting::payToTransfer(data::TDataModule1::instance().pay());
        }))
        return false;
    if (!askYesNo(&screen_, accounting::transferQuestion(pay, wwDBDateTimePicker1->value())))
        return false;
    accounting::PayTransferInput input;
    input.chequeDate = wwDBDateTimePicker1->value();
    input.firstCheque = No_cheq_d->text();
    input.avantageFolder = settings().avantagePath;
    input.dataFolder = settings().lumbraDataPath;
    accounting::PayTransferHooks hooks;
    // The maximum is set on each call because the total arrives with the progress. processEvents
    // repaints the bar while user input stays queued.
    hooks.progress = [this](int done, int total) {
        ProgressBar1->setMaximum(total);
        ProgressBar1->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // The button is disabled and the wait cursor shown for the run. Both are restored afterward
    // whether it succeeded or not.
    SpeedButton1->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    accounting::PayTransferCounts counts;
    const bool done = guarded(&screen_, [&] {
        // The transfer writes through its own writer, whose messages are parented on the dialog.
        MessageBoxInteraction interaction(&screen_);
        data::RecordWriter writer = data::TDataModule1::instance().newWriter(interaction);
        counts = accounting::transferPay(writer, input, hooks);
    });
    QApplication::restoreOverrideCursor();
    SpeedButton1->setEnabled(true);
    // Warnings are shown even when the transfer failed, and before the done message.
    if (!counts.warnings.isEmpty())
        showMessage(&screen_, counts.warnings.join(u'\n'));
    if (done) {
        showMessage(&screen_, accounting::transferDoneMessage(counts));
        // The dialog closes only after a successful transfer.
        screen_.close();
    }
    return done;
}

}  // namespace lumbra::ui
