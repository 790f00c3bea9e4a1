/*
 * The dialog that reports measurement sheets to the inventory, one group box per source in kOrder.
 * Each box has unreported and reported counts and a "Reporter" button. The first show queues
 * runChecks, which shows each failure message, sets the unreported counts and enables a button
 * only for a source that passes with work left. A click runs pay::reportMeasurements under a wait
 * cursor, naming each record as it goes. It then adds to the reported total, rechecks the source
 * and notifies the pay screens.
 */
#include "pay/ui/report_inv.h"

#include "app/settings.h"
#include "data/data_module.h"
#include "widgets/messages.h"
#include "widgets/pay_events.h"
#include "widgets/screen_frame.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

using pay::ReportSource;

// Sets the window's row order. row() is an index into this array, and kCaptions and rows_ use the
// same index, so all three keep the same order and kRows entries.
constexpr ReportSource kOrder[] = {ReportSource::Apparent, ReportSource::Stems,
                                   ReportSource::Skidding, ReportSource::BoardFeet};

struct Captions {
    const char *unreported;
    const char *reported;
};

constexpr Captions kCaptions[] = {
    {"Nombre de feuilles de mesurage non-reportées - Sol.App",
     "Nombre de feuilles de mesurage reportées - Sol.App"},
    {"Nombre de feuilles de mesurage non-reportées - Tiges",
     "Nombre de feuilles de mesurage reportées - Tiges"},
    {"Nombre de feuilles de mesurage non-reportées - Débard.SC",
     "Nombre de feuilles de mesurage reportées - Débard.Sc"},
    {"Nombre de feuilles de mesurage non-reportées - Pmp",
     "Nombre de feuilles de mesurage reportées - Pmp"},
};

/// The wait cursor for the length of a scope.
struct WaitCursor {
    // The override is restored in the destructor, so it also ends when an exception leaves the
    // scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TReport_inv::TReport_inv(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Report du mesurage et débardage sans coupe à l'inventaire"));
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    root->addLayout(grid);
    for (ReportSource source : kOrder) {
        const int r = row(source);
        Row &w = rows_[static_cast<std::size_t>(r)];
        auto *box = new QGroupBox(this);
        auto *layout = new QGridLayout(box);
        layout->addWidget(new QLabel(QString::fromUtf8(kCaptions[r].unreported), box), 0, 0);
        w.unreported = new QLabel(QStringLiteral("0"), box);
        w.unreported->setObjectName(QStringLiteral("unreported%1").arg(r));
        layout->addWidget(w.unreported, 0, 1, Qt::AlignRight);
        layout->addWidget(new QLabel(QString::fromUtf8(kCaptions[r].reported), box), 1, 0);
        w.reported = new QLabel(QStringLiteral("0"), box);
        w.reported->setObjectName(QStringLiteral("reported%1").arg(r));
        layout->addWidget(w.reported, 1, 1, Qt::AlignRight);
        w.button = new QPushButton(QStringLiteral("Reporter"), box);
        w.button->setObjectName(QStringLiteral("report%1").arg(r));
        // Stays disabled until runChecks has found this source passing with something to report.
        w.button->setEnabled(false);
        layout->addWidget(w.button, 0, 2, 2, 1, Qt::AlignVCenter);
        layout->setColumnStretch(0, 1);
        grid->addWidget(box, r, 0);
        // The source is captured by value, so each button reports its own row.
        connect(w.button, &QPushButton::clicked, this, [this, source] { report(source); });
    }
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Numéro de la feuille reportée"), this));
    current_ = new QLabel(this);
    current_->setObjectName(QStringLiteral("currentRecord"));
    current_->setMinimumWidth(120);
    line->addWidget(current_);
    line->addStretch();
    root->addLayout(line);
    addButtonRow(root, this);
    resize(620, sizeHint().height());
}

TReport_inv::~TReport_inv() = default;

int TReport_inv::row(ReportSource source)
{
    // Linear search over the kRows entries; a source missing from kOrder falls back to row 0.
    for (int r = 0; r < kRows; ++r) {
        if (kOrder[r] == source)
            return r;
    }
    return 0;
}

QPushButton *TReport_inv::reportButton(ReportSource source) const
{
    return rows_[static_cast<std::size_t>(row(source))].button;
}

QLabel *TReport_inv::unreportedCount(ReportSource source) const
{
    return rows_[static_cast<std::size_t>(row(source))].unreported;
}

QLabel *TReport_inv::reportedCount(ReportSource source) const
{
    return rows_[static_cast<std::size_t>(row(source))].reported;
}

void TReport_inv::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // checked_ makes a later hide and show skip the checks.
    if (!checked_) {
        checked_ = true;
        // After the window is on screen, so the messages stand over it.
        QMetaObject::invokeMethod(this, &TReport_inv::runChecks, Qt::QueuedConnection);
    }
}

void TReport_inv::runChecks()
{
    // Also set here, so a direct call stops showEvent from queueing a second run.
    checked_ = true;
    guarded(this, [this] {
        QSqlDatabase db = data::TDataModule1::instance().pay();
        for (ReportSource source : kOrder) {
            Row &w = rows_[static_cast<std::size_t>(row(source))];
            // Each failure is shown in its own message, one after another, before the row's counts
            // are set.
            const pay::ReportCheck check = pay::checkReport(db, source);
            for (const QString &message : check.failures)
                showMessage(this, message);
            w.unreported->setText(QString::number(check.unreported));
            // Both conditions are needed: a source that passes with 0 unreported also stays
            // disabled.
            w.button->setEnabled(check.passes() && check.unreported > 0);
        }
    });
}

void TReport_inv::report(ReportSource source)
{
    Row &w = rows_[static_cast<std::size_t>(row(source))];
    guarded(this, [&] {
        data::TDataModule1 &dm = data::TDataModule1::instance();
        pay::AvantageFilesEnrolment avantage(settings().avantagePath);
        pay::ReportCounts counts;
        {
            // The wait cursor covers only the report itself, so any message raised afterwards
            // shows the normal cursor.
            WaitCursor wait;
            // The callback shows each record number as it is reported and repaints without
            // accepting input.
            counts = pay::reportMeasurements(dm.writer(), source, avantage, [this](const QString &number) {
                current_->setText(number);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        }
        // Accumulates over every click since the window opened: two runs of 5 and 3 records show
        // 8.
        w.reportedSoFar += counts.records;
        w.reported->setText(QString::number(w.reportedSoFar));
        // Rechecked after the report, so the button turns off once nothing is left or a record
        // fails.
        const pay::ReportCheck left = pay::checkReport(dm.pay(), source);
        w.unreported->setText(QString::number(left.unreported));
        w.button->setEnabled(left.passes() && left.unreported > 0);
    });
    // The report enrols the sheets' workers in the pay.
    notifyPayEmployeesChanged();
}

}  // namespace lumbra::ui
