// The pay transfer of a grown stand-in company (Arg employees, each with a machine
// rental and wages on two contracts, a deduction and a revenue; one in two paid by
// deposit), without and with a write group around it. Counters: the engine's syncs
// (made, or skipped under LUMBRA_NO_SYNC) per transfer and per record written.
// Run with and without LUMBRA_NO_SYNC=1; strace -c -f -e trace=fdatasync,fsync
// adds the pay database's own syncs.

#include "accounting/master_data_sync.h"
#include "accounting/pay_transfer.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/stand_in.h"
#include "data/avantage/write_group.h"
#include "data/data_module.h"
#include "demo/demo_installation.h"
#include "data/dbf/write_journal.h"
#include "data/record_writer.h"
#include "data/bound_sql.h"
#include "reference/reference_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace lumbra;

// Turns a UTF-8 literal into a QString for table, field and connection names and values.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class Company {
public:
    Company(int employees, const QString &connection)
    {
        avantage::createStandInCompany(dir_.filePath(u("ava")), u("01"), u("Essai"));
        folder_ = QDir(dir_.filePath(u("ava"))).filePath(u("AVA01"));
        dataFolder_ = dir_.filePath(u("lumbra"));
        QDir().mkpath(dataFolder_);
        const QString file = dir_.filePath(u("DataLumbra.sqlite"));
        demo::createPayDatabase(file);
        db_ = data::TDataModule1::openDatabaseForCreation(file, connection);
        // Kept so the destructor can remove the connection by name.
        connection_ = connection;
        reference::registerReferenceRules(rules_);
        writer_ = std::make_unique<data::RecordWriter>(db_, silent_, rules_);
        avantage_(employees);
        pay(employees);
    }
    // The writer, the open database and the handle are all released before removeDatabase, since
    // Qt expects no QSqlDatabase to still use a connection it removes.
    ~Company()
    {
        writer_.reset();
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
    }

    // Each call passes the same date, account, folders and seed 7; returns the counts of records
    // the transfer wrote.
    accounting::PayTransferCounts transfer()
    {
        accounting::PayTransferHooks hooks;
        hooks.seed = 7;
        return accounting::transferPay(*writer_, {QDate(2024, 3, 14), u("7000"), folder_, dataFolder_},
                                       hooks);
    }
    const QString &folder() const { return folder_; }

private:
    // Appends one record to the AVANTAGE table, sets each listed field and posts it.
    void add(const char *table, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        auto t = avantage::AvaTable::open(folder_, u(table));
        t->append();
        for (const auto &[field, value] : values)
            t->setValue(u(field), value);
        t->post();
    }

    // Fills the AVANTAGE side: one SOLDE record, then the DEDADD and REVADD tables, then one
    // EMPLOY record for each employee.
    void avantage_(int employees)
    {
        add("SOLDE", {{"SNEXTP", 100.0}, {"SNEXTR", 40.0}, {"SNEXTB", 500.0},
                      {"SNOCHQB1", 7000.0}, {"SDEFCAP", u("20100")}, {"SPTXF1", 0.05},
                      {"STPSP", u("11500")}, {"STVQP1", u("11600")}});
        // Declared at function scope, so the group spans the DEDADD, REVADD and EMPLOY appends
        // until avantage_ returns; the inner braces only close the tables.
        avantage::WriteGroup setUp;
        {
            auto t = avantage::AvaTable::open(folder_, u("DEDADD"));
            // 240 DEDADD records; only record 222 gets a DPOST, the rest stay blank.
            for (int r = 1; r <= 240; ++r) {
                t->append();
                if (r == 222)
                    t->setValue(u("DPOST"), u("21000"));
                t->post();
            }
        }
        {
            auto t = avantage::AvaTable::open(folder_, u("REVADD"));
            // 350 REVADD records; only records 331 to 350 get an RPOST, "5" followed by r + 9000:
            // r = 331 gives "59331", r = 350 gives "59350".
            for (int r = 1; r <= 350; ++r) {
                t->append();
                if (r >= 331)
                    t->setValue(u("RPOST"), u("5%1").arg(r + 9000));
                t->post();
            }
        }
        auto t = avantage::AvaTable::open(folder_, u("EMPLOY"));
        // Odd-numbered employees get EFOLIO "1234567", even ones an empty string; every other
        // field is the same for all but EPNUM and EPNOM.
        for (int e = 1; e <= employees; ++e) {
            t->append();
            const std::pair<const char *, QVariant> values[] = {
                {"EPNUM", epnum(e)},       {"EPNOM", u("Nom%1").arg(e)}, {"EPNOM2", u("Prénom")},
                {"EADR", u("12 rue Principale")}, {"EPVIL", u("Portneuf")}, {"ECOD", u("G0A 2Y0")},
                {"EFOLIO", e % 2 ? u("1234567") : QString()}, {"EPERI", 1.0}, {"ESHO", u("01")},
                {"Etypetr", u("02")},      {"EPRO", u("QC")},  {"EGLS", u("52000")},
                {"EGLB", u("52210")},      {"EGLV", u("52300")}, {"EGLC", u("52100")},
                {"Ecssttau", 5.25},        {"EPOURVAC", 4.0},
                {"EFLAGREV", u("NNNONNNNNNNNNNNNNNNN")}};
            for (const auto &[field, value] : values)
                t->setValue(u(field), value);
            t->post();
        }
    }

    // Zero-pads to four digits: 7 gives "0007", 200 gives "0200"; rightJustified does not cut
    // longer numbers.
    static QString epnum(int e) { return QString::number(e).rightJustified(4, QLatin1Char('0')); }

    // QVariantMap::keys() and values() both follow key order, so the column list and the bound
    // values line up one to one.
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

    // Fills the pay side: one CONSTANT row for the week ending 2024/03/09, the ABAT activity, and,
    // for each employee, one SDERP row and one Tra_real row on each of contracts C-1 and C-2.
    void pay(int employees)
    {
        const QString dateFin = u("2024/03/09");
        insert(u("CONSTANT"), {{u("DATE_DEBUT"), u("2024/03/03")}, {u("DATE_FIN"), dateFin},
                               {u("POS_VAC"), u("4")}, {u("NO_GL_BANQ"), u("10100")},
                               {u("NO_GL_MACH"), u("52200")}, {u("NO_GL_CONT"), QString()}});
        insert(u("ACTIVITE"), {{u("ID"), 1}, {u("CODE_ACT"), u("ABAT")}, {u("NO_CSST"), 3.5}});
        // The CONSTANT and ACTIVITE inserts run on their own; only the 4 × employees rows of the
        // loop are committed together.
        db_.transaction();
        int row = 0, line = 0;
        for (int e = 1; e <= employees; ++e) {
            for (const char *contract : {"C-1", "C-2"}) {
                // IDs run 1 to 2 × employees in both tables; GBRUTMAC grows with the employee
                // number, e = 3 giving 403.
                insert(u("SDERP"), {{u("ID"), ++row}, {u("EPNUM"), epnum(e)},
                                    {u("CONTRAT"), u(contract)}, {u("DATE_FIN"), dateFin},
                                    {u("TRANS_PAIE"), false}, {u("GBRUTMAC"), 400.0 + e},
                                    {u("GBRUTHOM"), 200.0}, {u("NB_HRE_CHO"), 20.0},
                                    {u("AUTD2"), 10.0}, {u("AUTRD4"), 14.0}});
                insert(u("Tra_real"), {{u("ID"), ++line}, {u("EPNUM"), epnum(e)},
                                       {u("DATE_FIN"), dateFin}, {u("CONTRAT"), u(contract)},
                                       {u("CODE_ACT"), u("ABAT")}, {u("MONTANT"), 200.0},
                                       {u("TYPE_ACT"), u("H")}, {u("RETARDE"), false},
                                       {u("PAYE"), false}});
            }
        }
        db_.commit();
    }

    QTemporaryDir dir_;
    QString folder_, dataFolder_, connection_;
    QSqlDatabase db_;
    data::RecordRules rules_;
    data::SilentInteraction silent_;
    std::unique_ptr<data::RecordWriter> writer_;
};

/// Arg(0) employees; Arg(1) 1 with a write group around the transfer.
void BM_PayTransfer(benchmark::State &state)
{
    const int employees = int(state.range(0));
    const bool grouped = state.range(1) != 0;
    int run = 0;
    std::uint64_t syncs = 0;
    int records = 0;
    // Each iteration builds a new company under its own connection name, with timing paused, and
    // reads the sync count only then, so set-up syncs are not counted.
    for (auto _ : state) {
        state.PauseTiming();
        auto company = std::make_unique<Company>(employees, u("bench-transfer-%1").arg(++run));
        const std::uint64_t before = dbf::syncCount();
        state.ResumeTiming();
        accounting::PayTransferCounts c;
        {
            // The group is made only in the grouped runs; the braces end it before timing pauses,
            // so closing it is timed and its syncs counted.
            std::optional<avantage::WriteGroup> group;
            if (grouped)
                group.emplace();
            c = company->transfer();
        }
        state.PauseTiming();
        syncs += dbf::syncCount() - before;
        // Adds up the seven kinds of records the transfer reports having written.
        records += c.payables + c.payments + c.bankRecords + c.distributionLines
                   + c.payrollEntries + c.deductionLines + c.revenueLines;
        company.reset();
        state.ResumeTiming();
    }
    // Both counters are averages per iteration; syncs_per_record falls back to 0 when nothing was
    // written.
    const double n = double(state.iterations());
    state.counters["syncs"] = double(syncs) / n;
    state.counters["records"] = double(records) / n;
    state.counters["syncs_per_record"] = records ? double(syncs) / double(records) : 0;
}
// Four runs, 20 and 200 employees each without and with a group, fixed at three iterations each
// since every iteration rebuilds the company.
BENCHMARK(BM_PayTransfer)
    ->ArgNames({"employees", "group"})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// The employees copied into the suppliers (one record each), as the synchronisation
/// menu does; the operation opens its own write group.
void BM_SuppliersFromEmployees(benchmark::State &state)
{
    // Same pattern as BM_PayTransfer: the company is built and torn down with timing paused, and
    // syncs are counted only around MaJEmp_fourni.
    int run = 0;
    std::uint64_t syncs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto company = std::make_unique<Company>(int(state.range(0)), u("bench-sync-%1").arg(++run));
        const std::uint64_t before = dbf::syncCount();
        state.ResumeTiming();
        accounting::MaJEmp_fourni(company->folder());
        state.PauseTiming();
        syncs += dbf::syncCount() - before;
        company.reset();
        state.ResumeTiming();
    }
    state.counters["syncs"] = double(syncs) / double(state.iterations());
}
BENCHMARK(BM_SuppliersFromEmployees)->ArgName("employees")->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The QCoreApplication exists before any benchmark opens a database.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
