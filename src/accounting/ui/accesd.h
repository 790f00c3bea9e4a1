#pragma once

#include "accounting/deposit_file.h"
#include "data/record_writer.h"
#include "widgets/messages.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;

namespace lumbra::reports {
class Report;
}

namespace lumbra::ui {

class RecordTableModel;

/// The print "Détail du dépôt bancaire": the detail of the last file written
/// (VkAccesD_liste) under the originator's sequence number, name, company and account.
std::unique_ptr<reports::Report> depositDetailReport(QSqlDatabase pay);

/// "Accès D Dépot ": the bank deposit files for the AccèsD service. The originator
/// settings (VkAccesD) with their navigator, the creation and funds dates with their
/// Julian day, the salary file, the supplier payments waiting for deposit (chosen in
/// the grid, in the order they are chosen) with their file and the final validation,
/// and the detail of the last file written with its total and its print.
class TAccesD : public QWidget {
    Q_OBJECT
public:
    explicit TAccesD(QWidget *parent = nullptr);
    ~TAccesD() override;

    /// The BNUM of the waiting payments chosen in the grid, in the order chosen.
    const QStringList &selectedPayments() const { return chosen_; }
    /// Where the files go: the Lumbra data path unless the clerk chose another folder.
    QString outputFolder() const;

private:
    void buildLayout();
    void loadWaitingPayments();
    void followSelection();
    void showJulian(QCalendarWidget *calendar, QLabel *label, const QString &caption);
    /// Writes a file named name in the output folder through write, then shows its
    /// detail and the message.
    using FileWriter = std::function<accounting::DepositFileResult(const QString &file)>;
    void writeFile(const char *name, const FileWriter &write);
    void writeSalaryFile();
    void writeSupplierFile();
    void validateDeposit();
    void chooseFolder();
    void reloadDetail();
    void printDetail();
    bool settleSettings();

    MessageBoxInteraction interaction_;
    data::RecordWriter writer_;
    RecordTableModel *originator_ = nullptr;
    RecordTableModel *detail_ = nullptr;
    QStandardItemModel *waiting_ = nullptr;
    QTableView *waitingView_ = nullptr;
    QCalendarWidget *created_ = nullptr;
    QCalendarWidget *funds_ = nullptr;
    QLabel *createdDay_ = nullptr;
    QLabel *fundsDay_ = nullptr;
    QLabel *total_ = nullptr;
    QLineEdit *reference_ = nullptr;
    QLineEdit *folder_ = nullptr;
    QStringList chosen_;
};

}  // namespace lumbra::ui
