#pragma once

// The crew, project and mills-and-trucks screens on the demo installation: its
// first company's pay database and the geomatics database, opened by the data
// module, AVANTAGE's lists from a fake, and message boxes answered by a hook.

#include "app/settings.h"
#include "data/data_module.h"
#include "demo/demo_installation.h"
#include "data/record_rules.h"
#include "reference/avantage_files_lookups.h"
#include "reference/fake_avantage_lookups.h"
#include "support/demo_fixture.h"
#include "widgets/messages.h"
#include "wiring/registration.h"
#include "support/test_text.h"
#include "support/test_sql.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Failures print texts as texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace lumbra::testing {

class Screens2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QDir().mkpath(dir_.filePath(u("Lumbra/01/MDB")));
        QDir().mkpath(dir_.filePath(u("Geomatique/MDB")));
        QDir().mkpath(dir_.filePath(u("Lumbra/01/RTM")));
        QDir().mkpath(dir_.filePath(u("AVANTAGE")));
        // The demo is made once per run and its two databases copied for each test.
        ASSERT_TRUE(QFile::copy(demoRoot() + u("/Lumbra/01/MDB/") + QLatin1String(kPayDatabaseName),
                                dir_.filePath(u("Lumbra/01/MDB/"))
                                    + QLatin1String(kPayDatabaseName)));
        ASSERT_TRUE(QFile::copy(demoRoot() + u("/Geomatique/MDB/")
                                    + QLatin1String(kGeomaticsDatabaseName),
                                dir_.filePath(u("Geomatique/MDB/"))
                                    + QLatin1String(kGeomaticsDatabaseName)));
        for (const char *f : {"Lumbra/01/MDB/", "Geomatique/MDB/"}) {
            for (const QString &name : QDir(dir_.filePath(u(f))).entryList(QDir::Files))
                QFile(dir_.filePath(u(f) + name))
                    .setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        settings().lumbraDataPath = dir_.filePath(u("Lumbra/01"));
        settings().geomaticsPath = dir_.filePath(u("Geomatique"));
        // The demo's AVANTAGE company is only read (the copy of employees and contracts).
        settings().avantagePath = demoRoot() + u("/AVANTAGE/AVA01");
        settings().reportDesignFlag = 0;
        wiring::assembleProgram();
        data::TDataModule1::instance().create();

        lookups_ = std::make_shared<reference::FakeAvantageLookups>();
        // The demo's own employees (the pay database's copy holds the same numbers).
        lookups_->employeeList = {{u("1002"), u("Gagnon"), u("Marc"), u("58, avenue Morel")},
                                  {u("1003"), u("Roy"), u("Sylvain"), u("1450, rang du Nord")},
                                  {u("1001"), u("Tremblay"), u("Jean"), u("212, rue Saint-Joseph")}};
        lookups_->contractList = {{u("C-2026-01"), u("Travaux forestiers 2026")},
                                  {u("C-2026-02"), u("Sylviculture 2026")}};
        lookups_->clientList = {{u("000301"), u("Scierie Saint-Michel"), {}, {}, {}}};
        lookups_->supplierList = {{u("000401"), u("Transport Paquet et fils"), {}, {}, {}}};
        lookups_->accountList = {{u("40100"), u("Ventes de bois"), u("R")}};
        reference::setAvantageLookups(lookups_);

        ui::setMessageHook([this](ui::MessageKind kind, const QString &text) {
            messages_ << text;
            if (kind == ui::MessageKind::Error)
                errors_ << text;
            return kind == ui::MessageKind::Question && answerYes_;
        });
    }

    void TearDown() override
    {
        ui::setMessageHook({});
        reference::setAvantageLookups(nullptr);
        data::TDataModule1::instance().close();
    }

    QSqlDatabase db() const { return data::TDataModule1::instance().pay(); }

    /// First value of a statement on the pay database, values bound.
    QVariant single(const QString &sql, const QVariantList &values = {}) const
    {
        return sqlValue(db(), sql, values);
    }

    /// Runs a statement on the pay database (test data), values bound.
    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        sqlExec(db(), sql, values);
    }

    int count(const QString &sql, const QVariantList &values = {}) const
    {
        return single(sql, values).toInt();
    }

    /// The text of a PDF file, through pdftotext; empty when the tool is missing.
    static QString pdfText(const QString &file)
    {
        QProcess p;
        p.start(u("pdftotext"), {u("-layout"), file, u("-")});
        if (!p.waitForFinished(30000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    /// Saves a picture of widget into the folder named by LUMBRA_SCREENSHOTS, when set
    /// (to look at a screen's layout).
    static void screenshot(QWidget &widget, const QString &name)
    {
        const QString folder = qEnvironmentVariable("LUMBRA_SCREENSHOTS");
        if (!folder.isEmpty())
            widget.grab().save(folder + u("/") + name + u(".png"));
    }

    QTemporaryDir dir_;
    std::shared_ptr<reference::FakeAvantageLookups> lookups_;
    QStringList messages_;
    QStringList errors_;
    bool answerYes_ = true;

private:
    static QString demoRoot() { return test::sharedDemoInstallation(); }
};

}  // namespace lumbra::testing
