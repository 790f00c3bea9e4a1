/*
 * Shows one employee's open receivables and repays the selected one through a pay deduction. start
 * resets the session and fills the grid. Each repay calls repayReceivable, adds to total_ and
 * keeps the latest closing text, then refills the grid and reselects the same account. MaJCaR
 * shows only this group, runs the dialog modally and returns the accumulated result once it
 * closes.
 */
#include "accounting/ui/avantage_repayment.h"
#include "app/text.h"

#include "accounting/ui/avantage.h"
#include "app/formats.h"
#include "app/settings.h"
#include "data/data_module.h"
#include "widgets/messages.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumbra::ui {

AvantageRepaymentPart::AvantageRepaymentPart(TAvantage &screen, QVBoxLayout *layout)
    : screen_(screen)
{
    group_ = new QGroupBox(&screen);
    group_->setObjectName(u("repaymentGroup"));
    auto *v = new QVBoxLayout(group_);
    grid_ = new QTableWidget(0, 4, group_);
    grid_->setObjectName(u("receivableGrid"));
    grid_->setHorizontalHeaderLabels({u("Date du compte"), u("Description"), u("Montant total"),
                                      u("Solde non remboursé")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    v->addWidget(grid_);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(u("Montant à rembourser sur cette paie :"), group_));
    amount_ = new QLineEdit(group_);
    amount_->setObjectName(u("Edit1"));
    h->addWidget(amount_);
    button_ = new QPushButton(u("$$$$"), group_);
    button_->setObjectName(u("repayButton"));
    h->addWidget(button_);
    h->addStretch();
    v->addLayout(h);
    layout->addWidget(group_);
    // Hidden until MaJCaR shows it.
    group_->hide();
    QObject::connect(button_, &QPushButton::clicked, group_, [this] { repay(); });
}

void AvantageRepaymentPart::start(const QString &employee, int deduction,
                                  const QString &amountText)
{
    employee_ = employee;
    deduction_ = deduction;
    // The total and closing text are reset so each session returns only its own repayments.
    total_ = 0;
    closingText_.clear();
    amount_->setText(amountText);
    fill();
    if (!rows_.empty())
        grid_->selectRow(0);
}

void AvantageRepaymentPart::fill()
{
    rows_ = accounting::openReceivables(settings().avantagePath, employee_);
    // Grid rows mirror rows_ index for index, so currentRow() indexes rows_ directly.
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < grid_->rowCount(); ++r) {
        const accounting::OpenReceivable &o = rows_[static_cast<size_t>(r)];
        const QString cells[] = {o.rdate, o.rdesc, fmt::numberGrouped(o.rtotal, 2),
                                 fmt::numberGrouped(o.rsolde, 2)};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Columns 2 and 3 hold amounts, so they are right-aligned.
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(r, c, item);
        }
    }
}

void AvantageRepaymentPart::repay()
{
    const QString typed = amount_->text().trimmed();
    const int row = grid_->currentRow();
    // Does nothing with no receivables, an empty or exactly "0" amount, or no current row.
    if (rows_.empty() || typed.isEmpty() || typed == u("0") || row < 0)
        return;
    // The account is kept before fill replaces rows_, so the same receivable can be found again
    // afterward.
    const QString rcompte = rows_[static_cast<size_t>(row)].rcompte;
    guarded(&screen_, [&] {
        const auto paid = accounting::repayReceivable(
            settings().avantagePath,
            accounting::ledgerSettings(data::TDataModule1::instance().pay()), rcompte,
            deduction_, typed);
        // With no result, the total is unchanged and the box keeps the typed amount.
        if (!paid)
            return;
        closingText_ = paid->closingText;
        total_ += paid->amount;
        amount_->clear();
    });
    // The grid is refilled after every attempt. The loop reselects the row with the same account;
    // if it no longer appears, the loop selects nothing.
    fill();
    for (int r = 0; r < grid_->rowCount(); ++r) {
        if (rows_[static_cast<size_t>(r)].rcompte == rcompte)
            grid_->selectRow(r);
    }
}

std::optional<std::pair<double, QString>> TAvantage::MaJCaR(const QString &employee,
                                                            int deduction,
                                                            const QString &amountText)
{
    // Only the receivables group shows: the transfer's widgets are hidden.
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w != repayment_->group())
            w->hide();
    }
    repayment_->group()->show();
    repayment_->start(employee, deduction, amountText);
    exec();
    // Returns nothing only when no amount was added and no closing text was kept.
    if (repayment_->total() == 0 && repayment_->closingText().isEmpty())
        return std::nullopt;
    return std::make_pair(repayment_->total(), repayment_->closingText());
}

}  // namespace lumbra::ui
