#pragma once

#include "reports/layout_page.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTimer;

namespace lumbra::reports {

class PageView;
class Report;

/// Report-design mode: the template's text beside a live preview on the report's real
/// data; "Enregistrer" writes it to the RTM folder, where it overrides the built-in one.
/// A template that does not read or lay out shows its French error; it never crashes.
class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    DesignerWindow(Report &report, QWidget *parent = nullptr);
    ~DesignerWindow() override;

    /// The text being edited.
    QString templateText() const;
    void setTemplateText(const QString &text);
    /// The error of the last preview, empty when it laid out.
    QString errorText() const;
    /// Pages of the last preview (at most the first 20).
    int previewPageCount() const { return static_cast<int>(pages_.size()); }
    /// Lays out the text now instead of after the typing pause.
    void refreshPreview();
    /// Writes the text to the RTM folder (creating it); false and a message on failure.
    bool save();

protected:
    void done(int result) override;

private:
    void showPage(int number);

    Report &report_;
    QPlainTextEdit *editor_;
    PageView *view_;
    QSpinBox *pageBox_;
    QLabel *pageCountLabel_;
    QLabel *errorLabel_;
    QTimer *timer_;
    QList<LayoutPage> pages_;
    bool modified_ = false;
};

}  // namespace lumbra::reports
