#include "pay/ui/periode.h"
#include "app/text.h"

#include "app/settings.h"
#include "data/data_module.h"
#include "pay/periods.h"
#include "widgets/messages.h"

#include <QCoreApplication>
#include <QDateEdit>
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
    const QString chosen = currentText();
    clear();
    guarded(this, [this] { addItems(pay::periodEndDates(settings().avantagePath)); });
    setCurrentIndex(findText(chosen));
}

void PeriodEndCombo::showPopup()
{
    fill();
    QComboBox::showPopup();
}

TPeriode::TPeriode(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u("Partir une nouvelle période"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // A period starts the day after the current one ends; the operation refuses another.
    QDate first = QDate::currentDate();
    if (data::TDataModule1::instance().isOpen())
        guarded(this, [&] { first = pay::nextPeriodStart(data::TDataModule1::instance().pay()); });
    start_ = new QDateEdit(first, this);
    start_->setObjectName(u("startDate"));
    start_->setDisplayFormat(u("yyyy-MM-dd"));
    start_->setCalendarPopup(true);
    form->addRow(u("Date de début"), start_);
    end_ = new PeriodEndCombo(this);
    end_->setObjectName(u("endDate"));
    end_->setMinimumWidth(120);
    form->addRow(u("Date de fin"), end_);
    root->addLayout(form);

    auto *run = new QPushButton(u("Démarrer"), this);
    run->setObjectName(u("startButton"));
    connect(run, &QPushButton::clicked, this, &TPeriode::start);
    root->addWidget(run);

    cumulativesDone_ = new QLabel(u("Mise à jour des cumulaifs par contrat"), this);
    cumulativesDone_->setObjectName(u("cumulativesDone"));
    historyDone_ = new QLabel(u("Transfert des données payées à l'historique"), this);
    historyDone_->setObjectName(u("historyDone"));
    for (QLabel *l : {cumulativesDone_, historyDone_}) {
        l->hide();
        root->addWidget(l);
    }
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
    started_ = guarded(this, [&] {
        MessageBoxInteraction interaction(this);
        data::RecordWriter writer = data::TDataModule1::instance().newWriter(interaction);
        const auto counts = pay::startPeriod(writer, settings().avantagePath, start_->date(),
                                             end_->currentText(), progress);
        if (!counts.balanceConflicts.isEmpty())
            showMessage(this, counts.balanceConflicts.join(u'\n'));
    });
    close();
}

}  // namespace lumbra::ui
