#include "app/config_file.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/ui/main_menu.h"
#include "app/ui/menu_princ.h"
#include "app/ui/screen_opening.h"
#include "reference/ui/gest_essence.h"
#include "data/data_module.h"
#include "data/demo/demo_installation.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace lumbra;
using lumbra::ui::TMenu_princ;

namespace {

class CompanyChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        demo::createDemoInstallation(dir_.path(), QDate(2026, 12, 10));
        programDir_ = dir_.filePath(QStringLiteral("programme"));
        QDir().mkpath(programDir_);
        ui::setMessageHook([this](ui::MessageKind, const QString &text) {
            shown_ << text;
            return false;
        });
    }
    void TearDown() override
    {
        ui::setMessageHook({});
        data::TDataModule1::instance().close();
    }

    int employees()
    {
        QSqlQuery q(data::TDataModule1::instance().pay());
        q.exec(QStringLiteral("SELECT count(*) FROM Employ"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    void start(TMenu_princ &w)
    {
        settings() = AppSettings();
        w.loadConfiguration(dir_.path(), programDir_);
        data::TDataModule1::instance().create();
        w.refreshCompanyAndPeriod();
    }

    QTemporaryDir dir_;
    QString programDir_;
    QStringList shown_;
};

}  // namespace

TEST_F(CompanyChangeTest, ChoosingACompanySwitchesEveryStore)
{
    TMenu_princ w;
    start(w);
    EXPECT_EQ(w.companyBox()->value().toString(), QStringLiteral("01"));
    EXPECT_EQ(w.companyBox()->lookupModel()->rowCount(), 2);
    EXPECT_EQ(employees(), 10);
    EXPECT_TRUE(w.periodLabel()->text().contains(QStringLiteral("2026/12/06")));

    w.chooseCompany(QStringLiteral("02"));
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(settings().companyCode, QStringLiteral("02"));
    EXPECT_EQ(paths::lastChars(settings().avantagePath, 5), QStringLiteral("AVA02"));
    EXPECT_EQ(paths::lastChars(settings().lumbraDataPath, 2), QStringLiteral("02"));
    EXPECT_EQ(employees(), 5);
    EXPECT_EQ(w.companyBox()->value().toString(), QStringLiteral("02"));
    // The configuration file now names the second company.
    const ConfigValues written = readConfigFile(dir_.filePath(QStringLiteral("KorvoAppPath.ini")));
    EXPECT_EQ(paths::lastChars(written.avantagePath, 5), QStringLiteral("AVA02"));
    EXPECT_EQ(paths::lastChars(written.lumbraDataPath, 2), QStringLiteral("02"));
}

TEST_F(CompanyChangeTest, VkIniFixesTheFolderButTheFileKeepsTheChosenCompany)
{
    QFile vk(QDir(programDir_).filePath(QStringLiteral("vk.ini")));
    ASSERT_TRUE(vk.open(QIODevice::WriteOnly));
    vk.write("01\n");
    vk.close();
    TMenu_princ w;
    start(w);
    w.chooseCompany(QStringLiteral("02"));
    EXPECT_EQ(paths::lastChars(settings().avantagePath, 5), QStringLiteral("AVA01"));
    EXPECT_EQ(paths::lastChars(settings().lumbraDataPath, 2), QStringLiteral("02"));
    const ConfigValues written = readConfigFile(dir_.filePath(QStringLiteral("KorvoAppPath.ini")));
    EXPECT_EQ(paths::lastChars(written.avantagePath, 5), QStringLiteral("AVA02"));
}

TEST_F(CompanyChangeTest, AFailedChangeIsShownAndThePanelIsReadAgain)
{
    TMenu_princ w;
    start(w);
    // The second company's pay file is gone: the change fails with a French message.
    QFile::remove(dir_.filePath(QStringLiteral("Lumbra/02/MDB/DataLumbra.sqlite")));
    w.chooseCompany(QStringLiteral("02"));
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_TRUE(shown_[0].contains(QStringLiteral("introuvable"))) << shown_[0].toStdString();
    EXPECT_TRUE(w.periodLabel()->text().startsWith(QStringLiteral("Période du ")));
}

TEST_F(CompanyChangeTest, UtilitiesMenuOpensTheReferenceScreens)
{
    TMenu_princ w;
    ui::buildMainMenus(w);
    start(w);
    w.show();
    QStringList captions;
    QAction *species = nullptr;
    for (QAction *a : w.menuUtilities()->actions()) {
        if (a->isSeparator())
            continue;
        // The captions as shown: the Alt mnemonic marks aside.
        const QString caption = QString(a->text()).remove(QLatin1Char('&'));
        captions << caption;
        if (caption == QStringLiteral("Gestion des essences"))
            species = a;
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Gestion des constantes et numéro de grand livre"),
                                     QStringLiteral("Gestion des activités forestières"),
                                     QStringLiteral("Gestion des essences"),
                                     QStringLiteral("Gestion des équipes"),
                                     QStringLiteral("Gestion des projets"),
                                     QStringLiteral("Gestion des usines et des camions")}));
    ASSERT_NE(species, nullptr);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.accessCodeBox()->setFocus();
    species->trigger();
    // Regression: the focus stayed in "Mot de passe"; it goes to the screen's first box.
    const auto *opened = ui::currentScreen<ui::TGest_essence>().data();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isAncestorOf(QApplication::focusWidget()));
    species->trigger();
    // Two windows over the work area; the global reference names the newer.
    const auto screens = w.workArea()->findChildren<ui::TGest_essence *>();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(ui::currentScreen<ui::TGest_essence>()->geometry(), w.workArea()->rect());
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('\n')).toStdString();
    // A company change closes them: they show the other company's rows.
    w.chooseCompany(QStringLiteral("02"));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.workArea()->findChildren<ui::TGest_essence *>().size(), 0);
}

TEST_F(CompanyChangeTest, CompanyBandCaptions)
{
    TMenu_princ w;
    ui::buildMainMenus(w);
    start(w);
    w.resize(1280, 860);
    w.show();
    QStringList labels;
    for (QLabel *label : w.findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Compagnie")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Mot de passe")));
    // The dates are set apart in colour; the words read as the clerks know them.
    QTextDocument period;
    period.setHtml(w.periodLabel()->text());
    EXPECT_EQ(period.toPlainText(), QStringLiteral("Période du 2026/12/06 au 2026/12/12"));

    const QString folder = qEnvironmentVariable("LUMBRA_SCREENSHOTS");
    if (!folder.isEmpty()) {
        ui::openDocked<ui::TGest_essence>(w.workArea());
        QApplication::processEvents();
        w.grab().save(folder + QStringLiteral("/TMenu_princ.png"));
    }
}
