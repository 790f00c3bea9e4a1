#pragma once

// A stand-in AVANTAGE company for the payables, receivables and synchronisation tests:
// the settings record of SOLDE, the other deductions of DEDADD, a few suppliers and
// clients, and the check every scenario ends with.

#include "app/paths.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/avantage_schema.h"
#include "data/avantage/stand_in.h"
#include "support/test_text.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace lumbra::testing {

class StandInCompany : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.filePath(u("ava"));
        folder_ = paths::avantageCompanyFolder(root_, u("01"));
        prepareTables();
        avantage::createStandInCompany(root_, u("01"), u("Essai"));
        add(u("SOLDE"), {{u("SNEXTP"), 123.0},      {u("SNEXTR"), 45.0},
                         {u("SNEXTB"), 300.0},      {u("SNOCHQB1"), 1000.0},
                         {u("SDEFCAP"), u("20100")}, {u("SdefCar"), u("11000")},
                         {u("SPTXF1"), 0.05},       {u("STPSP"), u("11500")},
                         {u("STPSR"), u("21500")},  {u("STVQP1"), u("11600")},
                         {u("STXPROGL1"), u("21600 TVQ perçue")}});
        auto dedadd = avantage::AvaTable::open(folder_, u("DEDADD"));
        for (int r = 1; r <= 240; ++r) {
            dedadd->append();
            dedadd->setValue(u("SDDED"), u("Retenue %1").arg(r));
            dedadd->setValue(u("DPOST"), r > 220 ? u("2%1").arg(r, 4, 10, QLatin1Char('0')) : QString());
            dedadd->post();
        }
    }

    /// Tables a test wants with another layout, made before the standard ones.
    virtual void prepareTables() {}

    /// Appends one record with the values given.
    void add(const QString &table, const QVariantMap &values)
    {
        auto t = avantage::AvaTable::open(folder_, table);
        t->append();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            t->setValue(it.key(), it.value());
        t->post();
    }

    /// Opens table read-only on order and goes to key; ASSERTs it is there.
    std::unique_ptr<avantage::AvaTable> find(const QString &table, const QString &order,
                                             const QVariantList &key)
    {
        auto t = avantage::AvaTable::open(folder_, table, true);
        t->setOrder(order);
        EXPECT_TRUE(t->findKey(key)) << table.toStdString() << " "
                                     << key.value(0).toString().toStdString();
        return t;
    }

    /// Live records of a table.
    int rows(const QString &table)
    {
        auto t = avantage::AvaTable::open(folder_, table, true);
        int n = 0;
        for (bool more = t->first(); more; more = t->next())
            ++n;
        return n;
    }

    qint64 counter(const char *field)
    {
        auto t = avantage::AvaTable::open(folder_, u("SOLDE"), true);
        t->first();
        return t->integer(u(field));
    }

    /// The engine's check of every declared table of the company: empty when sound.
    std::string problems()
    {
        std::string all;
        for (const avantage::TableDecl &t : avantage::tables()) {
            std::ostringstream report;
            if (!t.inRoot && avantage::verifyTable(folder_, t, report) != 0)
                all += t.name + ": " + report.str();
        }
        return all;
    }

    QTemporaryDir dir_;
    QString root_;
    QString folder_;
};

}  // namespace lumbra::testing
