/*
 * Sets up each test on a private copy of the demo installation's Lumbra, Geomatique and AVANTAGE
 * folders inside a temporary directory. It points the settings at that copy, assembles the program
 * wiring and opens the data module on it. A message hook records every message, keeps error texts
 * apart and answers questions. TearDown removes the hook before closing the module. db, single and
 * exec run SQL against the pay database of the open module, so they are only valid between SetUp
 * and TearDown.
 */
#pragma once

// The period, cumulative, year-closing and history screens on a copy of the demo
// installation (pay and geomatics databases and the AVANTAGE folder, which these
// screens write), opened by the data module; message boxes answered by a hook.

#include "app/settings.h"
#include "data/data_module.h"
#include "support/demo_fixture.h"
#include "widgets/messages.h"
#include "wiring/registration.h"
#include "support/test_text.h"
#include "support/test_sql.h"

#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumbra::testing {

class PeriodScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString demo = test::sharedDemoInstallation();
        ASSERT_FALSE(demo.isEmpty());
        // Each file is copied to the same relative path under dir_, so the folder layout is kept;
        // mkpath creates the parent folder first because QFile::copy does not create directories.
        for (const char *part : {"Lumbra", "Geomatique", "AVANTAGE"}) {
            QDirIterator it(QDir(demo).filePath(u(part)), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                const QString target = dir_.filePath(QDir(demo).relativeFilePath(file));
                QDir().mkpath(QFileInfo(target).absolutePath());
                ASSERT_TRUE(QFile::copy(file, target));
                // The copies are made readable and writable by their owner so the screens under
                // test can write into them.
                QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            }
        }
        settings().lumbraDataPath = dir_.filePath(u("Lumbra/01"));
        settings().geomaticsPath = dir_.filePath(u("Geomatique"));
        settings().avantagePath = dir_.filePath(u("AVANTAGE/AVA01"));
        settings().reportDesignFlag = 0;
        wiring::assembleProgram();
        data::TDataModule1::instance().create();
        ui::setMessageHook([this](ui::MessageKind kind, const QString &text) {
            messages_ << text;
            if (kind == ui::MessageKind::Error)
                errors_ << text;
            // Only a Question can be answered yes, and only while answerYes_ is true; every other
            // kind gets false.
            return kind == ui::MessageKind::Question && answerYes_;
        });
    }

    void TearDown() override
    {
        ui::setMessageHook({});
        data::TDataModule1::instance().close();
    }

    QSqlDatabase db() const { return data::TDataModule1::instance().pay(); }

    QVariant single(const QString &sql, const QVariantList &values = {}) const
    {
        return sqlValue(db(), sql, values);
    }

    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        sqlExec(db(), sql, values);
    }

    QTemporaryDir dir_;
    QStringList messages_;
    QStringList errors_;
    bool answerYes_ = true;
};

}  // namespace lumbra::testing
