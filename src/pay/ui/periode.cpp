/*
 * The "Partir une nouvelle période" dialog and its end-date list. The constructor proposes a start
 * from pay::nextPeriodStart on the pay database and, as end, the first offered date later than
 * CONSTANTE's DATE_FIN. "Démarrer" runs pay::startPeriod with a new writer and shows a progress
 * label as each known stage ends. It then shows any balance conflicts and, on success, the summary
 * and the pay-employee notification, and always closes. PeriodEndCombo rebuilds its list from the
 * AVANTAGE folder on every drop-down.
 */
#include "pay/ui/periode.h"
#include "app/text.h"

#include "app/settings.h"
#include "data/data_module.h"
#include "pay/periods.h"
#include "widgets/date_edit.h"
#include "widgets/messages.h"
#include "widgets/pay_events.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumbra::ui {

PeriodEndCombo::PeriodEndCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
}

void PeriodEndCombo::fill()
{
    // The current text is kept so the refill can reselect it; findText gives -1 when that date is
    // no longer offered, which leaves nothing selected.
    const QString chosen = currentText();
    clear();
    // clear() has already run, so a read that fails inside guarded leaves the list empty.
    guarded(this, [this] { addItems(pay::periodEndChoices(settings().avantagePath)); });
    setCurrentIndex(findText(chosen));
}

void PeriodEndCombo::showPopup()
{
    // Refilled before each drop-down, so dates added to the calendar while the dialog is open
    // appear without reopening it.
    fill();
    QComboBox::showPopup();
}

TPeriode::TPeriode(QWidget *parent) : QDialog(parent)
{
    const QString title = u("Partir une nouvelle période");
    setWindowTitle(title);
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // A period starts the day after the current one ends; the operation refuses another.
    QDate first = QDate::currentDate();
    QString currentEnd;
    data::TDataModule1 &dm = data::TDataModule1::instance();
    if (dm.isOpen()) {
        guarded(this, [&] {
            first = pay::nextPeriodStart(dm.pay());
            currentEnd = dm.constante().text(u("DATE_FIN"));
        });
    }
    // The program's date box: "yyyy/mm/dd", typed as the other date boxes are.
    start_ = new DateEdit(this);
    start_->setObjectName(u("startDate"));
    start_->setValue(first);
    form->addRow(u("Date de début"), start_);
    end_ = new PeriodEndCombo(this);
    end_->setObjectName(u("endDate"));
    end_->setMinimumWidth(120);
    form->addRow(u("Date de fin"), end_);
    root->addLayout(form);
    // The end proposed is the first one offered after the current period's.
    end_->fill();
    for (int i = 0; i < end_->count(); ++i) {
        if (end_->itemText(i) > currentEnd) {  // text order is date order
            end_->setCurrentIndex(i);
            break;
        }
    }

    auto *run = new QPushButton(u("Démarrer"), this);
    run->setObjectName(u("startButton"));
    connect(run, &QPushButton::clicked, this, &TPeriode::start);
    root->addWidget(run);

    cumulativesDone_ = new QLabel(u("Mise à jour des cumulaifs par contrat"), this);
    cumulativesDone_->setObjectName(u("cumulativesDone"));
    historyDone_ = new QLabel(u("Transfert des données payées à l'historique"), this);
    historyDone_->setObjectName(u("historyDone"));
    // Both progress labels stay hidden until their stage reports that it has ended.
    for (QLabel *l : {cumulativesDone_, historyDone_}) {
        l->hide();
        root->addWidget(l);
    }
    // Wide enough for the whole title beside the window's buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(title) + 160);
}

void TPeriode::start()
{
    // The progress lines show as their steps end (in the transaction: undone with
    // it should a later step fail).
    const auto progress = [this](std::string_view stage) {
        QLabel *done = stage == "cumulatives" ? cumulativesDone_
                       : stage == "pay-history" ? historyDone_
                                                : nullptr;
        if (done) {
            done->show();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    pay::PeriodStartCounts counts;
    // started_ takes guarded's result; when startPeriod does not return, counts keeps its
    // defaults.
    started_ = guarded(this, [&] {
        MessageBoxInteraction interaction(this);
        data::RecordWriter writer = data::TDataModule1::instance().newWriter(interaction);
        counts = pay::startPeriod(writer, settings().avantagePath, start_->value(),
                                  end_->currentText(), progress);
    });
    // Shown whether or not the start succeeded, since counts may carry conflicts either way.
    if (!counts.balanceConflicts.isEmpty())
        showMessage(this, counts.balanceConflicts.join(u'\n'));
    if (started_) {
        showMessage(this, periodStartedMessage(pay::periodDateText(start_->value()),
                                               end_->currentText(), counts));
        // Other pay screens refresh their employee lists only after a successful start.
        notifyPayEmployeesChanged();
    }
    // The dialog closes in both cases; started() tells the caller the outcome.
    close();
}

QString TPeriode::periodStartedMessage(const QString &start, const QString &end,
                                       const pay::PeriodStartCounts &c)
{
    // arg(start, end) fills %1 and %2 together. Each following arg fills the next lowest
    // placeholder, %3 through %8, in this order.
    return u("Nouvelle période du %1 au %2 partie :\n"
             "%3 cumulatif(s) par contrat mis à jour, %4 créé(s) ;\n"
             "%5 paie(s) et %6 travaux archivés ;\n"
             "%7 travaux retardés ou répétitifs gardés pour la nouvelle période, "
             "%8 supprimés.")
        .arg(start, end)
        .arg(c.cumulativesUpdated)
        .arg(c.cumulativesCreated)
        .arg(c.paysArchived)
        .arg(c.linesArchived)
        .arg(c.linesKept)
        .arg(c.linesDeleted);
}

}  // namespace lumbra::ui
