#include "accounting/ui/avantage_transfer.h"
#include "app/text.h"

#include "accounting/pay_transfer.h"
#include "accounting/ui/avantage.h"
#include "app/settings.h"
#include "data/avantage/ava_table.h"
#include "data/data_module.h"
#include "widgets/date_edit.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumbra::ui {

AvantageTransferPart::AvantageTransferPart(TAvantage &screen, QVBoxLayout *layout)
    : screen_(screen)
{
    auto *group = new QGroupBox(u("Transfert de la paie dans Avantage"), &screen);
    group->setObjectName(u("transferGroup"));
    auto *form = new QFormLayout(group);
    wwDBDateTimePicker1 = new DateEdit(group);
    wwDBDateTimePicker1->setObjectName(u("wwDBDateTimePicker1"));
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
        auto solde = avantage::AvaTable::open(settings().avantagePath, u("SOLDE"), true);
        if (solde->first())
            No_cheq_d->setText(QString::number(solde->integer(u("SNOCHQB1"))));
    });
    QObject::connect(SpeedButton1, &QPushButton::clicked, &screen, [this] { transfer(); });
}

bool AvantageTransferPart::transfer()
{
    if (wwDBDateTimePicker1->isBlank()) {
        showMessage(&screen_, accounting::emptyChequeDateMessage());
        return false;
    }
    accounting::PayTransferInput input;
    input.chequeDate = wwDBDateTimePicker1->value();
    input.firstCheque = No_cheq_d->text();
    input.avantageFolder = settings().avantagePath;
    input.dataFolder = settings().lumbraDataPath;
    accounting::PayTransferHooks hooks;
    hooks.progress = [this](int done, int total) {
        ProgressBar1->setMaximum(total);
        ProgressBar1->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList warnings;
    const bool done = guarded(&screen_, [&] {
        MessageBoxInteraction interaction(&screen_);
        data::RecordWriter writer = data::TDataModule1::instance().newWriter(interaction);
        warnings = accounting::transferPay(writer, input, hooks).warnings;
    });
    QApplication::restoreOverrideCursor();
    if (!warnings.isEmpty())
        showMessage(&screen_, warnings.join(u'\n'));
    if (done)
        screen_.close();
    return done;
}

}  // namespace lumbra::ui
