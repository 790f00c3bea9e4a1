#pragma once

#include "reports/layout_page.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QSpinBox;

namespace lumbra::reports {

class PageView;

/// The on-screen preview of a laid-out report: page navigation, zoom, printing with the
/// print dialog and export to PDF.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(QList<LayoutPage> pages, const QString &title, QWidget *parent = nullptr);

    int currentPage() const;  ///< 1-based
    int pageCount() const { return static_cast<int>(pages_.size()); }
    void showPage(int number);

    /// The file name "Exporter en PDF" proposes: the title, in the company's PDF folder
    /// (the Lumbra data path's "PDF", made when missing), else the documents folder.
    static QString suggestedPdfName(const QString &title);
    /// The chosen name, with ".pdf" added when typed without it.
    static QString withPdfSuffix(const QString &file);

public slots:
    void printPages();
    void exportPdf();

private:
    void zoomChosen(int index);

    QList<LayoutPage> pages_;
    QString title_;
    PageView *view_;
    QSpinBox *pageBox_;
    QLabel *countLabel_;
    QComboBox *zoomBox_;
};

}  // namespace lumbra::reports
