#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;

namespace lumbra::ui {

class DateEdit;
class LookupCombo;
class RecordForm;
class RecordTableModel;

/// "Gestion financière - Gestion des constantes": the single `CONSTANT` row, on two
/// tabs ("Paie forestière", "Mise en marché du bois"). Opening reads the AVANTAGE
/// chart of accounts, contracts and revenue names and puts the row in edit; every
/// change is saved when the screen closes, without a question.
class TConstante : public QDialog {
    Q_OBJECT
public:
    explicit TConstante(QWidget *parent = nullptr);
    ~TConstante() override;

    /// The editors, for tests and for the main window's shortcuts.
    QLineEdit *revenuePercentEdit(int slot) const;      ///< `POUR_REV`slot, 1 … 20
    QLabel *revenueCaption(int slot) const;             ///< revenue name of row slot
    QButtonGroup *vacationButtons() const { return vacation_; }  ///< id slot − 1
    DateEdit *referenceStartEdit() const { return refStart_; }
    DateEdit *referenceEndEdit() const { return refEnd_; }
    QPushButton *updateCumulativesButton() const { return updateButton_; }
    QLabel *updateResultLabel() const { return updateResult_; }
    QTabWidget *tabs() const { return tabs_; }
    /// The drop-down bound to a ledger-account or contract column ("NO_GL_BANQ", …).
    LookupCombo *lookupFor(const QString &column) const;
    /// Any other bound editor by its column ("RECH_PROJ1", "DED_INV3", …).
    QWidget *editorFor(const QString &column) const;

    /// Closes after saving the row; when the save is refused the screen stays open
    /// unless the user chooses to leave without saving.
    void done(int result) override;

private:
    QWidget *buildPayTab();
    QWidget *buildMarketingTab();
    void loadAvantageLists();
    LookupCombo *ledgerCombo(const QString &column);
    LookupCombo *contractCombo(const QString &column);
    QLineEdit *textEdit(const QString &column);
    void runCumulativeUpdate();

    RecordTableModel *row_;
    RecordForm *form_;
    QStandardItemModel *accounts_;
    QStandardItemModel *contracts_;
    QStringList revenueNames_;
    QTabWidget *tabs_ = nullptr;
    QButtonGroup *vacation_ = nullptr;
    QList<QLineEdit *> percentEdits_;
    QList<QLabel *> revenueLabels_;
    QHash<QString, LookupCombo *> lookups_;
    QHash<QString, QWidget *> editors_;
    DateEdit *refStart_ = nullptr;
    DateEdit *refEnd_ = nullptr;
    QPushButton *updateButton_ = nullptr;
    QLabel *updateResult_ = nullptr;
    bool saved_ = false;
};

}  // namespace lumbra::ui
