/*
 * Builds a fresh SQLite database for each test from a two-table schema, ACT for activities and TX
 * for their rates, plus a RecordWriter that runs this fixture's own RecordRules. SetUp opens the
 * file inside a temporary directory under the connection name "widget-test", creates the tables,
 * registers three TX rules (a default, a refusal and a trace into posted_) and only then builds
 * the writer. Message boxes go through a hook that records each text in messages_ and answers
 * questions from answerYes_. TearDown drops the hook and the writer before closing and removing
 * the connection, so the next test can reuse the same name.
 */
#pragma once

// A small pay-like database for the widget tests: activities (ACT) and their rates
// (TX), with a local rule set and writer, and message boxes answered by a hook.

#include "data/data_module.h"
#include "data/record_rules.h"
#include "data/record_writer.h"
#include "data/schema.h"
#include "data/schema_builder.h"
#include "widgets/messages.h"
#include "support/test_sql.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumbra::test {

inline db::SchemaDef widgetTestSchema()
{
    db::SchemaDef s;
    // The 6-character CODE_ACT is what refuses "TROPLONG" in the record model tests.
    s.tables.push_back(db::build::Table(QStringLiteral("ACT"))
                           .text(QStringLiteral("CODE_ACT"), 6)
                           .text(QStringLiteral("NOM_ACT"), 30)
                           .index(QStringLiteral("CODE_ACT"), {QStringLiteral("CODE_ACT")}, true)
                           .done());
    // TYPE_ACT holds one letter and DATE_FIN ten, the length of a stored date such as
    // "2024/03/09".
    s.tables.push_back(db::build::Table(QStringLiteral("TX"))
                           .text(QStringLiteral("CODE_ACT"), 6)
                           .number(QStringLiteral("TAUX_CLAS"))
                           .text(QStringLiteral("DESCRIP"), 20)
                           .text(QStringLiteral("TYPE_ACT"), 1)
                           .currency(QStringLiteral("MONTANT"))
                           .yesNo(QStringLiteral("ACTIF"))
                           .text(QStringLiteral("FLAG"), 1)
                           .text(QStringLiteral("DATE_FIN"), 10)
                           .done());
    return s;
}

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Only one QApplication may exist, so the first suite creates it and it lives to process
        // end; argc and argv are static because QApplication keeps referring to them.
        if (!qApp) {
            static int argc = 1;
            static char name[] = "widget_tests";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        // The fixed connection name must be removed in TearDown before the next test opens it
        // again.
        db_ = data::TDataModule1::openDatabaseForCreation(
            dir_.filePath(QStringLiteral("w.sqlite")), QStringLiteral("widget-test"));
        db::createMissingTables(db_, schema_);
        // Every new TX row gets TYPE_ACT "H", the same value addRate writes.
        rules_.add(QStringLiteral("TX"), data::RecordEvent::NewRecord, QStringLiteral("type H"),
                   [](data::RuleContext &, data::Record &r) {
                       r.setValue(QStringLiteral("TYPE_ACT"), QStringLiteral("H"));
                   });
        // The refusal text reaches messages_ through the hook, e.g. "Description refusée.".
        rules_.add(QStringLiteral("TX"), data::RecordEvent::BeforePost, QStringLiteral("refus"),
                   [](data::RuleContext &, data::Record &r) {
                       if (r.text(QStringLiteral("DESCRIP")) == QStringLiteral("REFUS"))
                           throw data::RuleRefusal(QStringLiteral("Description refusée."));
                   });
        // Records each posted description, so tests can see what actually reached the database and
        // in what order.
        rules_.add(QStringLiteral("TX"), data::RecordEvent::AfterPost, QStringLiteral("trace"),
                   [this](data::RuleContext &, data::Record &r) {
                       posted_ << r.text(QStringLiteral("DESCRIP"));
                   });
        writer_ = std::make_unique<data::RecordWriter>(db_, silent_, rules_, &schema_);
        // Only a question answered while answerYes_ is set returns true; errors and information
        // always count as declined.
        ui::setMessageHook([this](ui::MessageKind kind, const QString &text) {
            messages_ << text;
            return kind == ui::MessageKind::Question && answerYes_;
        });
    }

    void TearDown() override
    {
        // Clearing the hook stops later message boxes from calling into a destroyed fixture.
        ui::setMessageHook({});
        writer_.reset();
        db_.close();
        // The handle is emptied first because Qt warns when removing a connection that is still
        // held.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("widget-test"));
    }

    /// Inserts rows directly (test data), values bound.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        lumbra::testing::sqlExec(db_, sql, values);
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        return lumbra::testing::sqlValue(db_, sql, values);
    }

    void addActivity(const QString &code, const QString &name)
    {
        exec(QStringLiteral("INSERT INTO ACT (CODE_ACT, NOM_ACT) VALUES (?, ?)"), {code, name});
    }

    void addRate(const QString &code, double rate, const QString &descrip, double amount = 0)
    {
        exec(QStringLiteral("INSERT INTO TX (CODE_ACT, TAUX_CLAS, DESCRIP, TYPE_ACT, MONTANT) "
                            "VALUES (?, ?, ?, 'H', ?)"),
             {code, rate, descrip, amount});
    }

    // Declared first so it is destroyed last, after the database file is closed.
    QTemporaryDir dir_;
    db::SchemaDef schema_ = widgetTestSchema();
    QSqlDatabase db_;
    data::RecordRules rules_;
    data::SilentInteraction silent_;
    std::unique_ptr<data::RecordWriter> writer_;
    QStringList posted_;
    QStringList messages_;
    // Left false, every question is answered "Non".
    bool answerYes_ = false;
};

}  // namespace lumbra::test

/// Readable QString in failure output.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
