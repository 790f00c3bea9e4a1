#include "pay/ui/periode.h"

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

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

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
    setWindowTitle(s("Partir une nouvelle période"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // A period starts the day after the current one ends; the operation refuses another.
    QDate first = QDate::currentDate();
    if (data::TDataModule1::instance().isOpen())
        guarded(this, [&] { first = pay::nextPeriodStart(data::TDataModule1::instance().pay()); });
    start_ = new QDateEdit(first, this);
    start_->setObjectName(s("startDate"));
    start_->setDisplayFormat(s("yyyy-MM-dd"));
    start_->setCalendarPopup(true);
    form->addRow(s("Date de début"), start_);
    end_ = new PeriodEndCombo(this);
    end_->setObjectName(s("endDate"));
    end_->setMinimumWidth(120);
    form->addRow(s("Date de fin"), end_);
    root->addLayout(form);

    auto *run = new QPushButton(s("Démarrer"), this);
    run->setObjectName(s("startButton"));
    connect(run, &QPushButton::clicked, this, &TPeriode::start);
    root->addWidget(run);

    cumulativesDone_ = new QLabel(s("Mise à jour des cumulaifs par contrat"), this);
    cumulativesDone_->setObjectName(s("cumulativesDone"));
    historyDone_ = new QLabel(s("Transfert des données payées à l'historique"), this);
    historyDone_->setObjectName(s("historyDone"));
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
