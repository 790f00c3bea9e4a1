#pragma once

#include "data/data_module.h"
#include "data/demo/demo_installation.h"
#include "data/record_writer.h"
#include "pay/pay_context.h"
#include "pay/pay_rules.h"
#include "pay/pay_sql.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace lumbra::testing {

inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

/// Answers questions from a script and keeps what was asked and shown.
class PayInteraction : public data::Interaction {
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

/// A scratch pay database with the pay rules, a period ending 2026/12/12 with
/// vacation in revenue 4 and revenue 2 at 4 %, and employee 1001 in the period
/// (vacation 4 %, revenues 2 and 4, fixed deduction 2 of 7.25, 40 insured hours).
class PayDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath(u("DataLumbra.sqlite"));
        ASSERT_TRUE(QFile::copy(templateDatabase(), file_));
        QFile(file_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        connection_ = u("pay-test-") + QString::number(++serial());
        db_ = data::TDataModule1::openDatabaseForCreation(file_, connection_);
        pay::registerPayRules(rules_);
        writer_ = std::make_unique<data::RecordWriter>(db_, interaction_, rules_);
        insert(u("CONSTANT"), {{u("DATE_DEBUT"), u("2026/12/06")},
                               {u("DATE_FIN"), u("2026/12/12")},
                               {u("POS_VAC"), u("4")},
                               {u("POUR_REV2"), 0.04}});
        insertEmployee(u("1001"), 0.04, u("NONONNNNNNNNNNNNNNNN"), u("NONNNNNNNNNNNNNNNNNN"));
        setContext(pay::readPayContext(db_, {}, {}));
    }
    void TearDown() override
    {
        scope_.reset();
        writer_.reset();
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
    }

    void setContext(const pay::PayContext &context)
    {
        scope_.reset();
        context_ = context;
        scope_.emplace(context);
    }

    void insert(const QString &table, const QVariantMap &values)
    {
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << u("?");
        pay::runSql(db_, u("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(table, values.keys().join(u(", ")), marks.join(u(", "))),
                    values.values());
    }

    void insertEmployee(const QString &epnum, double vacation, const QString &flagRev,
                        const QString &flagDed, bool tps = false)
    {
        insert(u("Emp_pay"), {{u("EPNUM"), epnum}, {u("EPNOM"), u("Tremblay, Jean")},
                              {u("EPOURVAC"), vacation}, {u("EFLAGREV"), flagRev},
                              {u("EFLAGDED"), flagDed}, {u("TAUX"), 19.5},
                              {u("NB_HRS_ASS"), 40.0}, {u("TPS"), tps}, {u("TVQ"), false},
                              {u("EFIXEMP2"), 7.25}, {u("VAC_ACC_PR"), 80.0}});
    }

    QVariant single(const QString &sql, const QVariantList &values = {})
    {
        return pay::firstValue(db_, sql, values);
    }
    double payValue(const QString &column, const QString &contract, const QString &epnum = u("1001"))
    {
        return single(u("SELECT %1 FROM SDERP WHERE EPNUM = ? AND CONTRAT = ?").arg(column),
                      {epnum, contract})
            .toDouble();
    }
    int count(const QString &table)
    {
        return single(u("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
    QByteArray fileBytes()
    {
        QFile f(file_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    data::RecordWriter &writer() { return *writer_; }

    QTemporaryDir dir_;
    QString file_;
    QString connection_;
    QSqlDatabase db_;
    data::RecordRules rules_;
    PayInteraction interaction_;
    std::unique_ptr<data::RecordWriter> writer_;
    pay::PayContext context_;
    std::optional<pay::PayContextScope> scope_;

private:
    static QString templateDatabase()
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
