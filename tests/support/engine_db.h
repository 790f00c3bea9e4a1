#pragma once

// A scratch database on either engine, for tests parameterised over both: an SQLite
// file in a temporary folder (the geomatics file attached as "geo"), or a fresh
// database on the run's PostgreSQL server (geomatics in its schema "geo").

#include "app/connection_line.h"
#include "data/data_module.h"
#include "data/postgres_connection.h"
#include "data/sql_dialect.h"
#include "support/pg_test_server.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lumbra::test {

inline std::string engineName(const ::testing::TestParamInfo<db::Engine> &info)
{
    return info.param == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
}

class EngineDb {
public:
    /// Opens the scratch database; returns the reason to skip when the engine is not
    /// there (no server), empty when open.
    QString open(db::Engine engine)
    {
        static int serial = 0;
        name_ = QStringLiteral("engine-db-%1").arg(++serial);
        if (engine == db::Engine::SQLite) {
            const QString geoFile = dir_.filePath(QStringLiteral("geo.sqlite"));
            data::TDataModule1::openDatabaseForCreation(geoFile, name_ + QStringLiteral("-geo"));
            QSqlDatabase::removeDatabase(name_ + QStringLiteral("-geo"));
            db_ = data::TDataModule1::openDatabaseForCreation(dir_.filePath(QStringLiteral("pay.sqlite")),
                                                              name_);
            QSqlQuery attach(db_);
            attach.prepare(QStringLiteral("ATTACH DATABASE ? AS geo"));
            attach.addBindValue(geoFile);
            if (!attach.exec())
                return QStringLiteral("attach failed");
            return {};
        }
        if (pgTestServer().connection.isEmpty())
            return pgTestServer().skipReason;
        scratch_ = std::make_unique<ScratchPgDatabase>();
        if (scratch_->connection().isEmpty())
            return QStringLiteral("base de test non créée : ") + scratch_->error();
        db_ = data::openPostgres(parseConnectionLine(scratch_->connection()), name_,
                                 QStringLiteral("base de test"));
        return {};
    }

    ~EngineDb()
    {
        if (db_.isValid()) {
            db_.close();
            db_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
        }
        scratch_.reset();
    }

    QSqlDatabase db() const { return db_; }
    /// The connection line of the PostgreSQL database (empty on SQLite).
    QString connection() const { return scratch_ ? scratch_->connection() : QString(); }

private:
    QTemporaryDir dir_;
    QString name_;
    QSqlDatabase db_;
    std::unique_ptr<ScratchPgDatabase> scratch_;
};

}  // namespace lumbra::test
