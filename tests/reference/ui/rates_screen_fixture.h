#pragma once

// A pay installation in a temporary folder, opened by the data module with every
// record rule, AVANTAGE look-ups from memory and message boxes answered by a hook:
// what the settings, activities and species screens need to run offscreen.

#include "app/settings.h"
#include "data/avantage/stand_in.h"
#include "data/data_module.h"
#include "demo/demo_installation.h"
#include "data/record_rules.h"
#include "reference/avantage_files_lookups.h"
#include "reference/fake_avantage_lookups.h"
#include "widgets/messages.h"
#include "wiring/registration.h"
#include "support/test_text.h"
#include "support/test_sql.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace lumbra::testing {

class RatesScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        AppSettings &s = settings();
        saved_ = s;
        s.lumbraDataPath = dir_.filePath(u("Lumbra/07"));
        s.geomaticsPath = dir_.filePath(u("Geo"));
        // An empty stand-in company, only read by the data module's copy.
        s.avantagePath = templateFile(u("AVANTAGE/AVA07"));
        s.reportDesignFlag = 0;
        copyFile(templateFile(u("pay")), s.payDatabaseFile());
        copyFile(templateFile(u("geo")), s.geomaticsDatabaseFile());
        wiring::assembleProgram();
        data::TDataModule1::instance().create();

        lookups_ = std::make_shared<reference::FakeAvantageLookups>();
        lookups_->accountList = {{u("10100"), u("Banque Desjardins"), u("A")},
                                 {u("51200"), u("Dépense de contrat"), u("D")}};
        lookups_->contractList = {{u("C-100"), u("Coupe Lac-Noir")},
                                  {u("C-200"), u("Transport")}};
        for (int i = 1; i <= 20; ++i)
            lookups_->revenueNames << u("Revenu %1").arg(i);
        lookups_->revenueNames[0] = u("Vacances");
        reference::setAvantageLookups(lookups_);

        ui::setMessageHook([this](ui::MessageKind kind, const QString &text) {
            messages_ << text;
            return kind == ui::MessageKind::Question && answerYes_;
        });
    }

    void TearDown() override
    {
        ui::setMessageHook({});
        reference::setAvantageLookups(nullptr);
        data::TDataModule1::instance().close();
        settings() = saved_;
    }

    /// Runs one statement on the pay database, values bound.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        sqlExec(data::TDataModule1::instance().pay(), sql, values);
    }

    /// Inserts one row, every value bound.
    void insert(const QString &table, const QVariantMap &values)
    {
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << u("?");
        exec(u("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, values.keys().join(u(", ")), marks.join(u(", "))),
             values.values());
    }

    /// First value of the query's first row; invalid when there is none.
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(data::TDataModule1::instance().pay());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }

    int count(const QString &sql, const QVariantList &values = {})
    {
        return scalar(sql, values).toInt();
    }

    /// The push button of w whose caption is text.
    template <class Button = QAbstractButton>
    static Button *buttonNamed(QWidget &w, const QString &text)
    {
        for (Button *b : w.findChildren<Button *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    /// The text of a PDF file, through pdftotext.
    static QString pdfText(const QString &file)
    {
        QProcess p;
        p.start(u("pdftotext"), {u("-enc"), u("UTF-8"), u("-layout"), file, u("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static bool havePdfToText()
    {
        return !QStandardPaths::findExecutable(u("pdftotext")).isEmpty();
    }

    QTemporaryDir dir_;
    AppSettings saved_;

private:
    /// The empty databases, made once per run (their creation is slow) and copied
    /// for each test.
    static QString templateFile(const QString &which)
    {
        static QTemporaryDir dir;
        static const bool made = [] {
            demo::createPayDatabase(dir.filePath(u("pay")));
            demo::createGeomaticsDatabase(dir.filePath(u("geo")));
            avantage::createStandInCompany(dir.filePath(u("AVANTAGE")), u("07"), u("Essai"));
            return true;
        }();
        Q_UNUSED(made);
        return dir.filePath(which);
    }
    static void copyFile(const QString &from, const QString &to)
    {
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

protected:
    std::shared_ptr<reference::FakeAvantageLookups> lookups_;
    QStringList messages_;
    bool answerYes_ = false;
};

}  // namespace lumbra::testing

/// Readable QString in failure output.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
