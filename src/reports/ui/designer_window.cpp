/*
 * Edits a report's template text beside a preview laid out from the report's own data. Each edit
 * marks the text modified and restarts a single-shot timer. When typing pauses, refreshPreview
 * hands the editor's text to the Report, lays out at most the first pages with real font metrics,
 * then clears that text from the Report again. A layout that fails leaves the previous pages on
 * screen and puts its message under the editor. save writes the text to the user template folder,
 * and done asks about unsaved changes before the dialog closes.
 */
#include "app/version.h"
#include "reports/ui/designer_window.h"

#include "app/errors.h"
#include "app/output_file.h"
#include "app/settings.h"
#include "reports/report.h"
#include "reports/report_layout.h"
#include "reports/template_store.h"
#include "reports/ui/page_view.h"
#include "reports/render/qt_text_measurer.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include "widgets/messages.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace lumbra::reports {

namespace {
// Preview layouts stop after this many pages. Once the count reaches it, the label says the
// preview is limited, so 20 pages shown may stand for a longer real report.
constexpr int kPreviewPages = 20;
// Quiet time in milliseconds after the last keystroke before the preview is laid out again. Each
// textChanged restarts the timer, so steady typing never triggers a layout.
constexpr int kTypingPauseMs = 600;
}  // namespace

DesignerWindow::DesignerWindow(Report &report, QWidget *parent)
    : QDialog(parent), report_(report)
{
    setWindowTitle(QStringLiteral("Conception du rapport « %1 »").arg(report.templateName()));
    editor_ = new QPlainTextEdit(this);
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_ = new PageView(this);
    view_->setZoom(0.75);

    auto *right = new QWidget(this);
    auto *nav = new QHBoxLayout;
    nav->addWidget(new QLabel(QStringLiteral("Page"), right));
    pageBox_ = new QSpinBox(right);
    // Stays 1..1 until the first preview knows how many pages there are.
    pageBox_->setRange(1, 1);
    nav->addWidget(pageBox_);
    pageCountLabel_ = new QLabel(right);
    nav->addWidget(pageCountLabel_);
    nav->addStretch();
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(nav);
    rightLayout->addWidget(view_, 1);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(editor_);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    errorLabel_ = new QLabel(this);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: #b00000;"));
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *saveButton = new QPushButton(QStringLiteral("Enregistrer"), this);
    auto *closeButton = new QPushButton(QStringLiteral("Fermer"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(errorLabel_, 1);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(kTypingPauseMs);
    connect(timer_, &QTimer::timeout, this, &DesignerWindow::refreshPreview);
    // Every change restarts the single-shot timer, so only a pause of kTypingPauseMs reaches
    // refreshPreview.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        modified_ = true;
        timer_->start();
    });
    // Changing the number only shows another page that is already laid out; nothing is laid out
    // again.
    connect(pageBox_, &QSpinBox::valueChanged, this, &DesignerWindow::showPage);
    connect(saveButton, &QPushButton::clicked, this, &DesignerWindow::save);
    // Closing goes through reject and so through done, where unsaved changes are asked about.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // templateSource throws UserError when there is no template; the message then stays under the
    // editor while an empty report element starts the text.
    try {
        editor_->setPlainText(report_.templateSource().text);
    } catch (const UserError &e) {
        // No template at all: start from an empty report the user can fill.
        editor_->setPlainText(QStringLiteral("<report name=\"%1\" title=\"\">\n"
                                             "</report>\n")
                                  .arg(report_.templateName()));
        errorLabel_->setText(e.message());
    }
    // setPlainText fired textChanged, which set modified_ and started the timer. Loading is not an
    // edit, so both are undone and the preview is laid out at once instead.
    modified_ = false;
    timer_->stop();
    resize(1300, 900);
    refreshPreview();
}

DesignerWindow::~DesignerWindow()
{
    // Makes sure the Report no longer holds the designer's text once the designer is gone.
    report_.clearTemplateText();
}

QString DesignerWindow::templateText() const
{
    return editor_->toPlainText();
}

void DesignerWindow::setTemplateText(const QString &text)
{
    editor_->setPlainText(text);
}

QString DesignerWindow::errorText() const
{
    return errorLabel_->text();
}

void DesignerWindow::refreshPreview()
{
    // Stopped so that a direct call, as from outside before saving, is not followed by a second
    // layout when a pending timeout fires.
    timer_->stop();
    // loadTemplate below reads this text instead of the stored template. The text is cleared again
    // after the layout, whether it succeeded or threw.
    report_.setTemplateText(editor_->toPlainText(),
                            QDir::toNativeSeparators(userTemplateSavePath(report_.templateName())));
    QList<LayoutPage> pages;
    QString error;
    try {
        const ReportTemplate tmpl = report_.loadTemplate();
        QtTextMeasurer measurer;
        LayoutOptions options;
        options.measurer = &measurer;
        // The page cap keeps a long report on real data quick to preview.
        options.maxPages = kPreviewPages;
        ReportLayout layout(tmpl, report_, options);
        // Returning true keeps the layout going. Pages collect in a local list, so a failure
        // part-way leaves pages_ untouched.
        layout.run([&](LayoutPage &&page) {
            pages.append(std::move(page));
            return true;
        });
    } catch (const UserError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QStringLiteral("Erreur pendant l'aperçu : %1").arg(QString::fromUtf8(e.what()));
    }
    report_.clearTemplateText();
    errorLabel_->setText(error);
    if (!error.isEmpty())
        return;  // keep the last good preview beside the message
    pages_ = std::move(pages);
    // With zero pages the range stays 1..1 and showPage clears the view. Shrinking the range
    // clamps the current value, so page 7 becomes page 3 when the new preview has 3 pages.
    pageBox_->setRange(1, std::max(1, previewPageCount()));
    pageCountLabel_->setText(previewPageCount() >= kPreviewPages
                                 ? QStringLiteral("de %1 (aperçu limité)").arg(kPreviewPages)
                                 : QStringLiteral("de %1").arg(previewPageCount()));
    showPage(pageBox_->value());
}

void DesignerWindow::showPage(int number)
{
    if (pages_.isEmpty()) {
        view_->clear();
        return;
    }
    // Clamped because the number can come from the spin box at any time. For example, number 0
    // shows the first page.
    view_->setPage(pages_[std::clamp(number, 1, previewPageCount()) - 1]);
}

bool DesignerWindow::save()
{
    const QString folder = settings().reportTemplateFolder();
    // An empty folder setting counts as a failure, just like a folder that mkpath cannot create.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        ui::showError(this, QStringLiteral("Impossible de créer le dossier des modèles « %1 »")
                                  .arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    const QString path = userTemplateSavePath(report_.templateName());
    try {
        // The text is written as UTF-8. A failed write comes back as UserError and leaves
        // modified_ set, so closing still asks.
        writeOutputFile(path, editor_->toPlainText().toUtf8());
    } catch (const UserError &e) {
        ui::showError(this, e.message());
        return false;
    }
    modified_ = false;
    return true;
}

void DesignerWindow::done(int result)
{
    // Only a visible window asks; a designer that is hidden or was never shown closes without a
    // question.
    if (modified_ && isVisible()) {
        const auto answer = QMessageBox::question(
            this, mainWindowTitle(),
            QStringLiteral("Désirez-vous enregistrer les modifications du modèle ?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Cancel, or Yes with a failed save, keeps the dialog open. No closes it and drops the
        // changes.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save()))
            return;
    }
    QDialog::done(result);
}

}  // namespace lumbra::reports
