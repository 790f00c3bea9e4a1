// The program's message boxes as shown: title, buttons and width.

#include "widgets/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumbra;

namespace {

class MessageBoxes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!qApp) {
            static int argc = 1;
            static char name[] = "widget_tests";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
};

// Regression: a short message gave a box narrower than its title, and the title bar cut
// "Gestion financière de KORVO …".
TEST_F(MessageBoxes, ShowTheirWholeTitleWhateverTheMessage)
{
    const QString title = ui::messageCaption();
    const int whole = ui::titleWidth(title);
    {
        // The fault this guards against: Qt's own box sizes on the short text alone.
        QMessageBox plain(QMessageBox::Information, title, QStringLiteral("Non."));
        plain.show();
        ASSERT_LT(plain.width(), whole);
    }
    const struct {
        ui::MessageKind kind;
        QString text;
    } cases[] = {
        {ui::MessageKind::Information, QStringLiteral("Non.")},
        {ui::MessageKind::Question, QStringLiteral("Oui ?")},
        {ui::MessageKind::Error, QStringLiteral("Erreur.")},
        // A long message wraps as before and keeps the whole title too.
        {ui::MessageKind::Information,
         QStringLiteral("Impossible de modifier, feuille reportée !! ").repeated(8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto box = ui::messageBox(nullptr, c.kind, c.text);
        box->show();
        EXPECT_EQ(box->windowTitle(), title);
        EXPECT_GE(box->width(), whole);
        EXPECT_EQ(box->text(), c.text);
        box->close();
    }
}

TEST_F(MessageBoxes, QuestionsDefaultToNo)
{
    auto question = ui::messageBox(nullptr, ui::MessageKind::Question, QStringLiteral("Oui ?"));
    EXPECT_EQ(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::No));
    EXPECT_EQ(question->icon(), QMessageBox::Question);
    auto error = ui::messageBox(nullptr, ui::MessageKind::Error, QStringLiteral("Erreur."));
    EXPECT_EQ(error->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(error->icon(), QMessageBox::Critical);
}

}  // namespace
