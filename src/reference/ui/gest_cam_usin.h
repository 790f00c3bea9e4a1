#pragma once

#include "data/record_writer.h"
#include "reference/transport_rate_cursor.h"
#include "widgets/messages.h"

#include <QWidget>

class QLabel;
class QStandardItemModel;

namespace lumbra::ui {

class DataGrid;
class RecordTableModel;

/// "Gestion des camions et usines": the mills (billed as AVANTAGE clients), the
/// trucks (paid as AVANTAGE suppliers), and the transport rates of the current
/// mill and truck for one place: the municipality when the municipality grid was
/// the last of the two place grids to move, otherwise the cadastre.
class TGest_cam_usin : public QWidget {
    Q_OBJECT
public:
    explicit TGest_cam_usin(QWidget *parent = nullptr);
    ~TGest_cam_usin() override;

    /// Where the screen stands (mill, truck, place), as the new-rate rule reads it.
    const reference::TransportRateCursor &cursor() const { return cursor_; }

private:
    void buildModels();
    void buildLayout();
    void loadAvantageLists();
    void follow();
    void reloadRates();
    static QString code(const RecordTableModel *model, const QString &field);

    MessageBoxInteraction interaction_;
    data::RecordWriter writer_;
    data::SilentInteraction geoInteraction_;
    data::RecordWriter geoReader_;  ///< reads municipalities and cadastres; never writes
    reference::TransportRateCursor cursor_;

    RecordTableModel *mills_ = nullptr;
    RecordTableModel *trucks_ = nullptr;
    RecordTableModel *municipalities_ = nullptr;
    RecordTableModel *cadastres_ = nullptr;
    RecordTableModel *rates_ = nullptr;
    RecordTableModel *species_ = nullptr;
    QStandardItemModel *clients_ = nullptr;
    QStandardItemModel *suppliers_ = nullptr;
    QStandardItemModel *accounts_ = nullptr;
    QLabel *place_ = nullptr;  ///< which mill, truck and place the rates belong to
};

}  // namespace lumbra::ui
