#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace lumbra::reports {
class Report;
}

namespace lumbra::ui {

class DataGrid;
class RecordNavigator;
class RecordTableModel;

/// "Gestion des activités et des taux": the activities (left) and the rates of the
/// current activity (right), each with its navigator, a "Rechercher " box over the
/// activities, the print "LISTES DES ACTIVITÉS ET DES TAUX" and the close button "X".
/// The first five rate columns can be typed into only while this screen is shown.
class TGest_act_taux : public QWidget {
    Q_OBJECT
public:
    explicit TGest_act_taux(QWidget *parent = nullptr);
    ~TGest_act_taux() override;

    RecordTableModel *activities() const { return activities_; }
    RecordTableModel *rates() const { return rates_; }
    DataGrid *activityGrid() const { return activityGrid_; }
    DataGrid *rateGrid() const { return rateGrid_; }
    RecordNavigator *activityNavigator() const { return activityNav_; }
    RecordNavigator *rateNavigator() const { return rateNav_; }
    QLineEdit *searchEdit() const { return search_; }
    QPushButton *printButton() const { return print_; }
    QPushButton *closeButton() const { return close_; }

    /// The print: the template "ActTrav" fed with every rate and its activity.
    std::unique_ptr<reports::Report> makeReport() const;
    /// The print button: report-design mode opens the designer, else the preview.
    void print();
    /// The same report written to a PDF file with no dialog. False when there was
    /// nothing to print; throws UserError on failure.
    bool printToPdf(const QString &file) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setRatesEditable(bool editable);

    RecordTableModel *activities_ = nullptr;
    RecordTableModel *rates_ = nullptr;
    QStandardItemModel *contracts_ = nullptr;
    DataGrid *activityGrid_ = nullptr;
    DataGrid *rateGrid_ = nullptr;
    RecordNavigator *activityNav_ = nullptr;
    RecordNavigator *rateNav_ = nullptr;
    QLineEdit *search_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *close_ = nullptr;
};

}  // namespace lumbra::ui
