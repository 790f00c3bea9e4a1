#pragma once

#include "data/record_writer.h"
#include "widgets/messages.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace lumbra::ui {

class DataGrid;
class LookupCombo;
class RecordNavigator;
class RecordTableModel;

/// "Gestion des projets": the pay database's projects with their cutting-right
/// prices ("Droit de coupe"); the owner, property and prescription look-ups of the
/// geomatics database that give a new project its code, owner's name and property;
/// the transfer of a project to another owner, the complete deletion of a project,
/// and the list of projects.
class TGest_projet : public QWidget {
    Q_OBJECT
public:
    explicit TGest_projet(QWidget *parent = nullptr);
    ~TGest_projet() override;

    /// "Afficher seulement les projets sans contrat".
    void setOnlyWithoutContract(bool on);
    /// The project-code drop-down closed on code: the current project takes the
    /// code, then the owner's name and the property chosen above.
    void chooseProjectCode(const QString &code);
    /// "Transferer à ce nouveau propriétaire".
    void transferToChosenOwner();
    /// "Élimination complète du projet".
    void deleteCurrentProject();

    /// The list of projects, through the report output rule (preview or designer).
    void print();
    /// The list written to a PDF file, no dialog. False when nothing to print.
    bool printToPdf(const QString &file);

private:
    void buildModels();
    void buildLayout();
    void loadContracts();
    void projectMoved();
    void ownerChosen();
    void propertyChosen();
    QString currentProject() const;
    QString chosenProperty() const;
    QString chosenOwnerName() const;

    MessageBoxInteraction interaction_;
    data::RecordWriter writer_;
    data::SilentInteraction geoInteraction_;
    data::RecordWriter geoReader_;  ///< reads the geomatics look-ups; never writes
    bool onlyWithoutContract_ = false;

    RecordTableModel *projects_ = nullptr;
    RecordTableModel *rights_ = nullptr;
    RecordTableModel *species_ = nullptr;
    RecordTableModel *owners_ = nullptr;
    RecordTableModel *properties_ = nullptr;
    QStandardItemModel *contracts_ = nullptr;

    DataGrid *projectGrid_ = nullptr;
    DataGrid *rightGrid_ = nullptr;
    LookupCombo *ownerCombo_ = nullptr;
    LookupCombo *propertyCombo_ = nullptr;
    QComboBox *codeCombo_ = nullptr;
    QCheckBox *withoutContract_ = nullptr;
    QLineEdit *searchCode_ = nullptr;
    QLineEdit *searchName_ = nullptr;
};

}  // namespace lumbra::ui
