/*
 * Edits the single CONSTANT row in a modal dialog. The constructor gets the record writer, loads
 * that one row by rowid into row_ and puts it in edit, and wraps it in form_. It then fills the
 * AVANTAGE choice lists, which must happen before the tab builders because they read accounts_,
 * contracts_ and revenueNames_. The builders create each editor, bind it to its column through
 * form_ when form_ exists, and register it under its upper-case column name so lookupFor and
 * editorFor can find it. done() posts the row once, guarded by saved_. runCumulativeUpdate hands
 * the record as currently shown to the cumulative update.
 */
#include "reference/ui/constante.h"

#include "data/avantage/avantage_schema.h"
#include "data/data_module.h"
#include "reference/avantage_files_lookups.h"
#include "reference/constant_settings.h"
#include "reference/cumulative_update.h"
#include "widgets/date_edit.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"
#include "widgets/title_strip.h"
#include "widgets/record_form.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

// Table given to row_; the rowid filter set in the constructor narrows it to one row.
const QString kTable = QStringLiteral("CONSTANT");
/// Revenue rows are laid out in two columns of ten.
constexpr int kRowsPerColumn = 10;
/// Every revenue row, in the percentage box and in the "Vacance" box, has this
/// height, so the two boxes line up row by row.
constexpr int kRevenueRowHeight = 24;

/// A choice list whose first row is blank, so that a box can be emptied.
QStandardItemModel *lookupList(const QStringList &headers, QObject *parent)
{
    // The column count follows the headers: three headers give a three-column model whose row 0 is
    // three empty items.
    auto *model = new QStandardItemModel(0, int(headers.size()), parent);
    model->setHorizontalHeaderLabels(headers);
    // One empty item per column, so the blank row spans every column of the list.
    QList<QStandardItem *> blank;
    for (int c = 0; c < headers.size(); ++c)
        blank << new QStandardItem();
    model->appendRow(blank);
    return model;
}

// Fills only as many cells as values are given, each trimmed; for example a two-value list leaves
// the third column of that row without an item.
void appendRow(QStandardItemModel *model, const QStringList &values)
{
    QList<QStandardItem *> items;
    for (const QString &v : values)
        items << new QStandardItem(v.trimmed());
    model->appendRow(items);
}

// Linear, case-insensitive scan of column 0 only. Row 0 is the blank row, so an empty key would
// match it; both callers skip empty values before asking.
bool hasKey(const QStandardItemModel *model, const QString &key)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->item(r, 0)->text().compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

// accounts_ and contracts_ are created in the initializer list, parented to the dialog, so they
// exist before loadAvantageLists and the combo builders touch them.
TConstante::TConstante(QWidget *parent)
    : QDialog(parent),
      row_(nullptr),
      form_(nullptr),
      accounts_(lookupList({QStringLiteral("Numéro"), QStringLiteral("Nom"),
                            QStringLiteral("Type")},
                           this)),
      contracts_(lookupList({QStringLiteral("Contrat"), QStringLiteral("Nom")}, this))
{
    setWindowTitle(QStringLiteral("Gestion financière - Gestion des constantes"));

    // writer stays null when guarded's lambda fails before the assignment; row_ and form_ then
    // stay null, and every editor below is built but left unbound.
    data::RecordWriter *writer = nullptr;
    qint64 rowId = 0;
    guarded(this, [&] {
        writer = &data::TDataModule1::instance().writer();
        // Creates the single row when the table is empty and puts it in edit.
        rowId = reference::loadConstante(*writer).rowId();
    });
    if (writer) {
        row_ = new RecordTableModel(*writer, this);
        row_->setMessageParent(this);
        row_->setTable(kTable);
        // Only the row returned by loadConstante is read, whatever else the table holds.
        row_->setFilter(QStringLiteral("rowid = ?"), {rowId});
        // Neither inserting nor deleting is offered, so the screen can only change the existing
        // row.
        row_->setInsertAllowed(false);
        row_->setDeleteAllowed(false);
        // Edit starts only when the row came back; making it current lets the combo builders read
        // it as row 0.
        if (row_->select() && row_->rowCount() > 0) {
            row_->setCurrentRow(0);
            row_->edit();
        }
        form_ = new RecordForm(row_, this);
    }
    // Runs before buildPayTab and buildMarketingTab, which read the lists and the revenue names
    // filled here.
    loadAvantageLists();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(titleStrip(QStringLiteral("Gestion des constantes"), this));

    tabs_ = new QTabWidget(this);
    tabs_->addTab(buildPayTab(), QStringLiteral("Paie forestière"));
    tabs_->addTab(buildMarketingTab(), QStringLiteral("Mise en marché du bois"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(tabs_);
    layout->addLayout(body, 1);

    // Adds the dialog's button row under the tabs.
    addButtonRow(layout, this);

    // Called only after both tabs have bound their editors, so every bound editor is included.
    if (form_)
        form_->refresh();
}

TConstante::~TConstante() = default;

// Appends after the blank row of each list, so it must run only once; the constructor is its only
// caller.
void TConstante::loadAvantageLists()
{
    // One reading of each AVANTAGE file; a missing file shows its message and
    // leaves the lists empty (the stored numbers still show).
    guarded(this, [this] {
        reference::AvantageLookups &lookups = reference::avantageLookups();
        for (const reference::LedgerAccount &a : lookups.accounts())
            appendRow(accounts_, {a.lnum, a.lnom, a.ltyp});
        for (const reference::AvantageContract &c : lookups.contracts())
            appendRow(contracts_, {c.conum, c.conom});
        // Read by slot − 1 in buildPayTab; a shorter list leaves the later names empty.
        revenueNames_ = lookups.otherRevenueNames();
    });
}

// Every ledger combo shares accounts_, so a row appended here appears in all of them.
LookupCombo *TConstante::ledgerCombo(const QString &column)
{
    auto *combo = new LookupCombo(this);
    combo->setLookupModel(accounts_, 0);
    // Wide enough for 12 digits plus 30 pixels.
    combo->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12 + 30);
    if (form_) {
        // A number AVANTAGE no longer lists stays visible (and kept) rather than blank.
        const QString stored = row_->value(0, column).toString().trimmed();
        if (!stored.isEmpty() && !hasKey(accounts_, stored))
            appendRow(accounts_, {stored, QStringLiteral("(absent du plan comptable)"), {}});
        form_->bindLookup(combo, column);
    }
    // A second combo on the same column would replace the first in lookups_.
    lookups_.insert(column.toUpper(), combo);
    return combo;
}

// Same scheme as ledgerCombo, on the shared contracts_ list; the width allows 14 digits plus 30
// pixels.
LookupCombo *TConstante::contractCombo(const QString &column)
{
    auto *combo = new LookupCombo(this);
    combo->setLookupModel(contracts_, 0);
    combo->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14 + 30);
    if (form_) {
        // A contract number missing from the AVANTAGE list is appended once with "(absent des
        // contrats)", so it stays selectable.
        const QString stored = row_->value(0, column).toString().trimmed();
        if (!stored.isEmpty() && !hasKey(contracts_, stored))
            appendRow(contracts_, {stored, QStringLiteral("(absent des contrats)")});
        form_->bindLookup(combo, column);
    }
    lookups_.insert(column.toUpper(), combo);
    return combo;
}

// Registered even when unbound, so editorFor finds it in both cases.
QLineEdit *TConstante::textEdit(const QString &column)
{
    auto *edit = new QLineEdit(this);
    if (form_)
        form_->bindLineEdit(edit, column);
    editors_.insert(column.toUpper(), edit);
    return edit;
}

// Builds the pay tab. percentEdits_ and revenueLabels_ are filled in slot order, so index slot − 1
// matches the accessors.
QWidget *TConstante::buildPayTab()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);

    // Supplementary revenues: two columns of ten, each a percentage box beside its
    // "Vacance" buttons. One button group across both boxes: one vacation slot.
    vacation_ = new QButtonGroup(this);
    // At most one of the twenty radio buttons can be checked, across both boxes.
    vacation_->setExclusive(true);
    auto *revenues = new QHBoxLayout;
    for (int half = 0; half < 2; ++half) {
        auto *percentBox = new QGroupBox(QStringLiteral("Revenus supplémentaires"), page);
        auto *pg = new QGridLayout(percentBox);
        pg->setVerticalSpacing(2);
        // The header occupies row 0 of the percentage grid; the revenue rows start at row 1.
        auto *head = new QLabel(QStringLiteral("%%%"), percentBox);
        head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pg->addWidget(head, 0, 2);
        pg->setRowMinimumHeight(0, kRevenueRowHeight);

        auto *vacationBox = new QGroupBox(QStringLiteral("Vacance"), page);
        auto *vg = new QVBoxLayout(vacationBox);
        vg->setSpacing(2);
        // A spacer as tall as the header row shifts the buttons down one row, so button k lines up
        // with percentage row k.
        vg->addSpacing(kRevenueRowHeight);

        for (int i = 0; i < kRowsPerColumn; ++i) {
            // half 0 gives slots 1 to 10 and half 1 gives 11 to 20; for example half 1, i 3 gives
            // slot 14.
            const int slot = half * kRowsPerColumn + i + 1;
            auto *number = new QLabel(QStringLiteral("%1.").arg(slot), percentBox);
            // QStringList::value returns an empty string past the end, so a missing name shows as
            // an empty label rather than failing.
            auto *name = new QLabel(revenueNames_.value(slot - 1).trimmed(), percentBox);
            name->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
            auto *edit = new QLineEdit(percentBox);
            edit->setToolTip(QStringLiteral("Pourcentage de revenu supp. automatique"));
            // Fixed width of eight digits plus 12 pixels.
            edit->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 12);
            edit->setFixedHeight(kRevenueRowHeight);
            if (form_) {
                // Slot 14 binds column POUR_REV14 as a number.
                form_->bindNumber(edit, ColumnSpec(QStringLiteral("POUR_REV%1").arg(slot), {})
                                            .number());
            }
            pg->addWidget(number, i + 1, 0);
            pg->addWidget(name, i + 1, 1);
            pg->addWidget(edit, i + 1, 2);
            pg->setRowMinimumHeight(i + 1, kRevenueRowHeight);
            percentEdits_ << edit;
            revenueLabels_ << name;

            auto *button = new QRadioButton(QStringLiteral("%1.").arg(slot), vacationBox);
            button->setFixedHeight(kRevenueRowHeight);
            // The tooltip copies the name at build time.
            button->setToolTip(name->text());
            // Button id slot − 1, so ids run from 0 to 19.
            vacation_->addButton(button, slot - 1);
            vg->addWidget(button);
        }
        pg->setColumnStretch(1, 1);
        vg->addStretch();
        revenues->addWidget(percentBox, 1);
        revenues->addWidget(vacationBox);
        // The spacing goes only between the two halves, not after the second.
        if (half == 0)
            revenues->addSpacing(12);
    }
    if (form_) {
        QVariantList stored;
        // Builds one stored value per slot in slot order, so entry k goes with button id k (both
        // slot − 1).
        for (int slot = 1; slot <= avantage::kOtherCount; ++slot)
            stored << reference::posVacStoredForm(slot);
        form_->bindRadio(vacation_, QStringLiteral("POS_VAC"), stored);
    }
    grid->addLayout(revenues, 0, 0, 1, 3);

    auto *shortcuts = new QGroupBox(QStringLiteral("Raccourci de no. de projet"), page);
    auto *sf = new QFormLayout(shortcuts);
    // Three shortcut editors, RECH_PROJ1 to RECH_PROJ3, each registered through textEdit.
    for (int i = 1; i <= 3; ++i)
        sf->addRow(QStringLiteral("%1.").arg(i), textEdit(QStringLiteral("RECH_PROJ%1").arg(i)));

    // Tab runs down the twenty percentages, then the vacation buttons, then the
    // boxes below (the rows were built percentage and button side by side).
    QList<QWidget *> chain(percentEdits_.begin(), percentEdits_.end());
    for (QAbstractButton *button : vacation_->buttons())
        chain << button;
    // RECH_PROJ1 closes the chain; RECH_PROJ2 and RECH_PROJ3 keep their default order after it.
    chain << editors_.value(QStringLiteral("RECH_PROJ1"));
    // Each call links one pair of neighbours: 20 edits, 20 buttons and one box make 41 widgets and
    // 40 calls.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
    grid->addWidget(shortcuts, 1, 0);

    auto *ledger = new QGroupBox(QStringLiteral("Numéros de grand livre"), page);
    auto *lf = new QFormLayout(ledger);
    lf->addRow(QStringLiteral("Compte de banque machine"),
               ledgerCombo(QStringLiteral("NO_GL_BANQ")));
    lf->addRow(QStringLiteral("Compte de dépense contrat"),
               ledgerCombo(QStringLiteral("NO_GL_CONT")));
    lf->addRow(QStringLiteral("Compte de dépense machine"),
               ledgerCombo(QStringLiteral("NO_GL_MACH")));
    grid->addWidget(ledger, 1, 1);

    auto *options = new QGroupBox(QStringLiteral("Options"), page);
    auto *ov = new QVBoxLayout(options);
    // The on and off values differ by column: TIGE_PAY_V stores booleans, the other two store "O"
    // or "N".
    const struct {
        const char *column;
        QString caption;
        QVariant on;
        QVariant off;
    } checks[] = {
        {"TIGE_PAY_V", QStringLiteral("Paiement des feuilles de mesurage tige au m3"), true, false},
        {"APP_CORDE", QStringLiteral("Cubage en corde du mesurage apparent"), QStringLiteral("O"),
         QStringLiteral("N")},
        {"GET_NO_EMP", QStringLiteral("Saisie des payes par numéro d'employé"),
         QStringLiteral("O"), QStringLiteral("N")},
    };
    for (const auto &c : checks) {
        auto *box = new QCheckBox(c.caption, options);
        const QString column = QLatin1String(c.column);
        if (form_)
            form_->bindCheck(box, column, c.on, c.off);
        // Inserted without toUpper. editorFor upper-cases its lookup key, so this works only
        // because these column literals are already upper-case.
        editors_.insert(column, box);
        ov->addWidget(box);
    }
    ov->addStretch();
    grid->addWidget(options, 1, 2);
    grid->setRowStretch(2, 1);
    return page;
}

// Builds the marketing tab: ledger accounts, contracts, invoice deductions and the reference dates
// with the cumulative update.
QWidget *TConstante::buildMarketingTab()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);

    auto *ledger = new QGroupBox(QStringLiteral("Numéros de grand livre"), page);
    auto *lf = new QFormLayout(ledger);
    const std::pair<const char *, QString> accounts[] = {
        {"NO_GL_R_TR", QStringLiteral("Revenu de transport de bois")},
        {"NO_GL_D_TR", QStringLiteral("Dépense de transport de bois")},
        {"NO_GL_D_DR", QStringLiteral("Dépense de droit de coupe")},
        {"NO_CAR_US", QStringLiteral("Comte à recevoir vente de bois")},
        {"NO_CAP_TR", QStringLiteral("Compte à payer transport de bois")},
        {"NO_CAP_DR", QStringLiteral("Compte à payer droit de coupe")},
        {"NO_GL_R1", QStringLiteral("Revenu vente de bois")},
    };
    // Each account row goes through ledgerCombo, so it shares accounts_ and is reachable through
    // lookupFor.
    for (const auto &[column, caption] : accounts)
        lf->addRow(caption, ledgerCombo(QLatin1String(column)));
    grid->addWidget(ledger, 0, 0);

    auto *contracts = new QGroupBox(QStringLiteral("Contrats"), page);
    auto *cf = new QFormLayout(contracts);
    const std::pair<const char *, QString> contractRows[] = {
        {"CONTRAT_DR", QStringLiteral("Contrat de droit de coupe")},
        {"CONTRAT_TR", QStringLiteral("Contrat de transport de bois")},
        {"CONTRAT_US", QStringLiteral("Contrat de vente de bois")},
    };
    for (const auto &[column, caption] : contractRows)
        cf->addRow(caption, contractCombo(QLatin1String(column)));
    grid->addWidget(contracts, 1, 0);

    auto *deductions =
        new QGroupBox(QStringLiteral("Déduction supplémentaires sur livraison de bois"), page);
    auto *dg = new QGridLayout(deductions);
    dg->addWidget(new QLabel(QStringLiteral("Nom"), deductions), 0, 1);
    dg->addWidget(new QLabel(QStringLiteral("No. grand livre"), deductions), 0, 2);
    // Five deduction rows, each pairing DED_INVi, a name, with NO_GL_D_Ii, its ledger account.
    for (int i = 1; i <= 5; ++i) {
        dg->addWidget(new QLabel(QStringLiteral("%1.").arg(i), deductions), i, 0);
        dg->addWidget(textEdit(QStringLiteral("DED_INV%1").arg(i)), i, 1);
        dg->addWidget(ledgerCombo(QStringLiteral("NO_GL_D_I%1").arg(i)), i, 2);
    }
    dg->setColumnStretch(1, 1);
    dg->setRowStretch(6, 1);
    grid->addWidget(deductions, 0, 1);

    auto *dates = new QGroupBox(QStringLiteral("Dates de référence"), page);
    auto *df = new QGridLayout(dates);
    refStart_ = new DateEdit(dates);
    refEnd_ = new DateEdit(dates);
    if (form_) {
        form_->bindDate(refStart_, QStringLiteral("DATE_D_MEM"));
        form_->bindDate(refEnd_, QStringLiteral("DATE_F_MEM"));
    }
    editors_.insert(QStringLiteral("DATE_D_MEM"), refStart_);
    editors_.insert(QStringLiteral("DATE_F_MEM"), refEnd_);
    df->addWidget(new QLabel(QStringLiteral("Début"), dates), 0, 0);
    df->addWidget(refStart_, 0, 1);
    df->addWidget(new QLabel(QStringLiteral("Fin"), dates), 1, 0);
    df->addWidget(refEnd_, 1, 1);
    updateButton_ = new QPushButton(QStringLiteral("Mise à jour des cumulatifs"), dates);
    // The button does not become the default button, so pressing Enter in a box does not start the
    // update.
    updateButton_->setAutoDefault(false);
    // Disabled when form_ is null; without a row there is nothing to update from.
    updateButton_->setEnabled(form_ != nullptr);
    connect(updateButton_, &QPushButton::clicked, this, &TConstante::runCumulativeUpdate);
    df->addWidget(updateButton_, 2, 0, 1, 2);
    updateResult_ = new QLabel(dates);
    updateResult_->setWordWrap(true);
    df->addWidget(updateResult_, 3, 0, 1, 2);
    df->setColumnStretch(2, 1);
    df->setRowStretch(4, 1);
    grid->addWidget(dates, 1, 1);

    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    return page;
}

// Runs the cumulative update over the row's reference dates and reports the counts in
// updateResult_.
void TConstante::runCumulativeUpdate()
{
    // Returns quietly when no row is loaded or none is current.
    if (!row_ || row_->currentRow() < 0)
        return;
    // Cleared first, so a failed run leaves no count from an earlier run.
    updateResult_->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    reference::CumulativeUpdateResult result;
    const bool ran = guarded(this, [&] {
        // The window as the screen holds it, saved or not.
        result = reference::updateCumulatives(data::TDataModule1::instance().writer(),
                                              row_->record(row_->currentRow()));
    });
    QApplication::restoreOverrideCursor();
    // A line of confirmation: running twice counts the window twice, so the clerk
    // must see that the run happened.
    if (ran) {
        // Example: 12 transactions and 3 deliveries show "Mise à jour terminée : 12 transaction(s)
        // et 3 livraison(s) ajoutée(s).".
        updateResult_->setText(QStringLiteral("Mise à jour terminée : %1 transaction(s) et "
                                              "%2 livraison(s) ajoutée(s).")
                                   .arg(result.transactionsCounted)
                                   .arg(result.deliveriesCounted));
    }
}

void TConstante::done(int result)
{
    // The box being typed in hands its text over when it loses the focus (Esc
    // closes without moving the focus).
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // saved_ makes the post happen at most once, even if done is called again.
    if (row_ && !saved_) {
        // When the post fails and the user answers no, the function returns before QDialog::done,
        // so the dialog stays open with the edits intact.
        if (!row_->post()) {
            if (!askYesNo(this, QStringLiteral("Les constantes n'ont pu être enregistrées. "
                                               "Désirez-vous fermer sans les enregistrer ?"))) {
                return;
            }
            // Leaving without saving discards the pending edit before closing.
            row_->cancel();
        }
        // Set after a successful post and after a cancel alike.
        saved_ = true;
    }
    QDialog::done(result);
}

// QList::value returns nullptr for a slot outside 1 to 20, for example 0 or 21.
QLineEdit *TConstante::revenuePercentEdit(int slot) const
{
    return percentEdits_.value(slot - 1);
}

QLabel *TConstante::revenueCaption(int slot) const
{
    return revenueLabels_.value(slot - 1);
}

// Case-insensitive: "no_gl_banq" finds the combo stored as "NO_GL_BANQ". Returns null when the
// column has no combo.
LookupCombo *TConstante::lookupFor(const QString &column) const
{
    return lookups_.value(column.toUpper());
}

// Null for a column with no registered editor.
QWidget *TConstante::editorFor(const QString &column) const
{
    return editors_.value(column.toUpper());
}

}  // namespace lumbra::ui
