#pragma once

// A scratch pay database for tests: a copy of the empty database (made once per run),
// a writer whose registry the test fills, and small helpers that bind every value.

#include "data/data_module.h"
#include "demo/demo_installation.h"
#include "data/record_rules.h"
#include "data/record_writer.h"
#include "data/bound_sql.h"
#include "support/test_text.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace lumbra::testing {

/// Answers questions from a script and keeps what was asked and shown.
class ScriptedInteraction : public data::Interaction {
public:
    bool answer = true;
    QStringList asked;
    QStringList shown;
    bool ask(const QString &question) override
    {
        asked << question;
        return answer;
    }
    void inform(const QString &message) override { shown << message; }
};

class ScratchPayDb : public ::testing::Test {
protected:
    /// Copies the empty database into the test's folder and opens it; the derived
    /// fixture registers its rules in rules_ before calling this.
    void openScratch(const char *connectionPrefix)
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath(u("DataLumbra.sqlite"));
        ASSERT_TRUE(QFile::copy(emptyPayDatabase(), file_));
        QFile(file_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        connection_ = u(connectionPrefix) + QString::number(++serial());
        db_ = data::TDataModule1::openDatabaseForCreation(file_, connection_);
        writer_ = std::make_unique<data::RecordWriter>(db_, interaction_, rules_);
    }
    void TearDown() override
    {
        writer_.reset();
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
    }

    /// Inserts one row, every value bound.
    void insert(const QString &table, const QVariantMap &values)
    {
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << u("?");
        data::BoundSql{u("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, values.keys().join(u(", ")), marks.join(u(", "))),
                            values.values()}
            .run(db_);
    }

    /// Number of rows of table matching `column = value` (all rows when column is empty).
    int count(const QString &table, const QString &column = {}, const QVariant &value = {})
    {
        data::BoundSql sql{u("SELECT count(*) FROM %1").arg(table), {}};
        if (!column.isEmpty()) {
            sql.sql += u(" WHERE %1 = ?").arg(column);
            sql.values << value;
        }
        QSqlQuery q = sql.run(db_);
        return q.next() ? q.value(0).toInt() : -1;
    }

    /// First value of the query's first row.
    QVariant single(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = data::BoundSql{sql, values}.run(db_);
        return q.next() ? q.value(0) : QVariant();
    }

    data::RecordWriter &writer() { return *writer_; }

    QTemporaryDir dir_;
    QString file_;
    QString connection_;
    QSqlDatabase db_;
    data::RecordRules rules_;
    ScriptedInteraction interaction_;
    std::unique_ptr<data::RecordWriter> writer_;

private:
    static QString emptyPayDatabase()
    {
        static QTemporaryDir dir;
        static const QString file = [] {
            const QString f = dir.filePath(u("modele.sqlite"));
            demo::createPayDatabase(f);
            return f;
        }();
        return file;
    }
    static int &serial()
    {
        static int n = 0;
        return n;
    }
};

}  // namespace lumbra::testing
