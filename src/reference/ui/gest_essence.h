#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace lumbra::reports {
class Report;
}

namespace lumbra::ui {

class DataGrid;
class RecordForm;
class RecordNavigator;
class RecordTableModel;

/// "Gestion des essences": the species grid, and under it the measurement rates of
/// the current species by activity (`Taux_cd`), on two tabs: "Taux par activité"
/// (cutting and skidding rates) and "Taux à la tige" (cutting, skidding and volume
/// per stem for each diameter class from 10 cm to 98 cm). "Changer" renames the
/// current species everywhere to the code typed in "Nouveau nom".
class TGest_essence : public QWidget {
    Q_OBJECT
public:
    explicit TGest_essence(QWidget *parent = nullptr);
    ~TGest_essence() override;

    RecordTableModel *species() const { return species_; }
    RecordTableModel *rates() const { return rates_; }
    DataGrid *speciesGrid() const { return speciesGrid_; }
    DataGrid *rateGrid() const { return rateGrid_; }
    DataGrid *stemActivityGrid() const { return stemActivityGrid_; }
    RecordNavigator *speciesNavigator() const { return speciesNav_; }
    RecordNavigator *rateNavigator() const { return rateNav_; }
    QTabWidget *rateTabs() const { return tabs_; }
    /// The box of a diameter-class column ("COUPE10", "DEBARD54", "CUBE98").
    QLineEdit *stemEdit(const QString &column) const;
    QPushButton *freezeButton() const { return freeze_; }
    QLineEdit *newNameEdit() const { return newName_; }
    QPushButton *renameButton() const { return rename_; }
    QPushButton *printButton() const { return print_; }
    QPushButton *closeButton() const { return close_; }

    /// The print "Liste des essences et des taux", on its built-in layout.
    std::unique_ptr<reports::Report> makeReport() const;
    /// The print button: report-design mode opens the designer, else the preview.
    void print();
    /// The same report written to a PDF file with no dialog. False when there was
    /// nothing to print; throws UserError on failure.
    bool printToPdf(const QString &file) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildStemTab();
    void renameCurrent();

    RecordTableModel *species_ = nullptr;
    RecordTableModel *rates_ = nullptr;
    RecordTableModel *activityList_ = nullptr;
    RecordForm *stemForm_ = nullptr;
    DataGrid *speciesGrid_ = nullptr;
    DataGrid *rateGrid_ = nullptr;
    DataGrid *stemActivityGrid_ = nullptr;
    RecordNavigator *speciesNav_ = nullptr;
    RecordNavigator *rateNav_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QHash<QString, QLineEdit *> stemEdits_;
    QPushButton *freeze_ = nullptr;
    QLineEdit *newName_ = nullptr;
    QPushButton *rename_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *close_ = nullptr;
};

}  // namespace lumbra::ui
