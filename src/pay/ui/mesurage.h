#pragma once

#include "data/record_writer.h"
#include "pay/sheet_entry_context.h"
#include "widgets/column_spec.h"
#include "widgets/messages.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace lumbra::ui {

class LookupCombo;
class RecordForm;
class RecordNavigator;
class RecordTableModel;

/// The heading carried from sheet to sheet while the program runs, shared by the
/// sheet screens of the three kinds.
std::shared_ptr<pay::RememberedHeading> sheetHeadingMemory();

/// "Gestion financière - Saisie des feuilles de mesurage": one kind of measurement
/// sheet (solid/apparent, stems or board feet), its heading, its crew of six roles
/// and its measures. The sheet rules do the numbering, locks and amounts; this
/// screen runs the computations of the boxes a clerk leaves.
class TMesurage : public QWidget {
    Q_OBJECT
public:
    explicit TMesurage(QWidget *parent = nullptr);
    ~TMesurage() override;

    /// Opens the screen on kind "A", "T" or "P": its page, its table, its lists.
    void InitMesurage(const QString &kind);

    pay::SheetKind kind() const { return kind_; }
    /// The entry context of this screen (log rule, divisor, number question).
    pay::SheetEntryContext &entryContext() { return entry_; }
    RecordTableModel *sheets() const { return sheets_; }
    RecordNavigator *navigator() const { return navigator_; }

    /// The question "No. de feuille" (a dialog unless replaced, e.g. by a test).
    void setNumberPrompt(pay::SheetEntryContext::NumberPrompt prompt);

    /// "Agence 1" … "Agence 3": the project list on that agency's projects.
    void showAgency(int agency);
    /// The import button "K".
    void importSheets();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFrame();
    void buildHeading(QWidget *box);
    void buildCrew(QWidget *box);
    QWidget *buildApparentPage();
    QWidget *buildStemPage();
    QWidget *buildBoardFeetPage();
    void buildLookups();
    void loadEmployees();
    void refreshFinder();
    void refreshFigures();
    /// Runs change on a copy of the current sheet, then writes back what changed
    /// (the sheet goes into edit: a reported sheet is refused with its message).
    void changeSheet(const std::function<void(data::Record &)> &change);
    /// A number box on spec's field, shown through its format (quantity, rate, money).
    QLineEdit *numberBox(QWidget *parent, ColumnSpec spec, bool readOnly = false);
    void chain(QWidget *widget);

    MessageBoxInteraction interaction_;
    pay::SheetEntryContext entry_;
    data::RecordWriter writer_;
    pay::SheetKind kind_ = pay::SheetKind::Apparent;

    RecordTableModel *sheets_ = nullptr;
    RecordTableModel *projects_ = nullptr;
    RecordTableModel *species_ = nullptr;
    RecordTableModel *crews_ = nullptr;
    RecordTableModel *activities_ = nullptr;
    QStandardItemModel *employeesByName_ = nullptr;
    QStandardItemModel *employeesByFirstName_ = nullptr;
    RecordForm *form_ = nullptr;
    RecordNavigator *navigator_ = nullptr;

    QStackedWidget *pages_ = nullptr;
    QComboBox *finder_ = nullptr;
    LookupCombo *project_ = nullptr;
    QLabel *projectName_ = nullptr;
    QButtonGroup *logRule_ = nullptr;
    QLabel *boardFeetTotal_ = nullptr;
    std::vector<std::pair<QLabel *, QLabel *>> pileVolumes_;
    QPushButton *importButton_ = nullptr;
    QWidget *dateBox_ = nullptr;
    std::vector<QWidget *> tabChain_;
};

}  // namespace lumbra::ui
