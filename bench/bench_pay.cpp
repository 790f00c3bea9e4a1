// Pay computation: work lines added one by one for one employee (each save runs the
// pay row update and SderpMaj through the record rules), inside one batch
// transaction with the pay context read once, as the report of sheets to pay does;
// then the recomputation of the employee's settled rows (reads only).

#include "data/data_module.h"
#include "demo/demo_installation.h"
#include "data/record_writer.h"
#include "data/transaction.h"
#include "pay/pay_context.h"
#include "pay/pay_entry.h"
#include "pay/pay_rules.h"
#include "pay/pay_sql.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace lumbra;

// Turns a UTF-8 literal into a QString; the accented and plain text, SQL and connection names
// below all go through it.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Fixture that owns a throwaway pay database in a temporary directory, record rules with the pay
// rules registered, and a record writer made from the database, the silent interaction and the
// rules. Members are destroyed in reverse order, so dir, declared first, is removed last, after
// the database is closed.
struct PayBench {
    QTemporaryDir dir;
    QSqlDatabase db;
    data::RecordRules rules;
    data::SilentInteraction silent;
    std::unique_ptr<data::RecordWriter> writer;

    // name is handed to openDatabaseForCreation with the file; BM_AddWorkLines passes a new one
    // for each run ("bench-add-1", "bench-add-2", ...).
    explicit PayBench(const QString &name)
    {
        const QString file = dir.filePath(u("DataLumbra.sqlite"));
        demo::createPayDatabase(file);
        db = data::TDataModule1::openDatabaseForCreation(file, name);
        // The pay rules go into rules before the writer is made from it.
        pay::registerPayRules(rules);
        writer = std::make_unique<data::RecordWriter>(db, silent, rules);
        // Seeds one CONSTANT row and one Emp_pay row for employee 1001, the only employee addLines
        // writes lines for.
        pay::runSql(db, u("INSERT INTO CONSTANT (DATE_FIN, POS_VAC, POUR_REV2) VALUES (?, ?, ?)"),
                    {u("2026/12/12"), u("4"), 0.04});
        pay::runSql(db, u("INSERT INTO Emp_pay (EPNUM, EPOURVAC, EFLAGREV, EFLAGDED, EFIXEMP2) "
                          "VALUES (?, ?, ?, ?, ?)"),
                    {u("1001"), 0.04, u("NONONNNNNNNNNNNNNNNN"), u("NONNNNNNNNNNNNNNNNNN"), 7.25});
    }
    // The writer is released first, then the database is closed and the handle dropped, all while
    // dir still exists.
    ~PayBench()
    {
        writer.reset();
        db.close();
        db = QSqlDatabase();
    }
};

// Adds count work lines for employee 1001 inside one Transaction that is committed only after the
// last one. Contracts cycle through C0 to C3 and quantities through 1 to 7: i = 9 gives contract
// C1 and quantity 3.
void addLines(PayBench &b, int count)
{
    data::Transaction tx(b.db);
    for (int i = 0; i < count; ++i) {
        pay::WorkLineInput in;
        in.epnum = u("1001");
        in.contrat = u("C%1").arg(i % 4);
        in.quantite = 1 + i % 7;
        in.taux = 12.5;
        pay::addWorkLine(*b.writer, in);
    }
    tx.commit();
}

// Fixture set-up, reading the pay context into the writer, and teardown all run with timing
// paused, so only addLines is measured.
void BM_AddWorkLines(benchmark::State &state)
{
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<PayBench>(u("bench-add-%1").arg(++run));
        pay::setPayContext(*b->writer, pay::readPayContext(b->db, {}, {}));
        state.ResumeTiming();
        addLines(*b, static_cast<int>(state.range(0)));
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    // Gives the line count to the library so that Complexity() can fit the times of the 100- and
    // 400-line runs.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddWorkLines)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity();

// One fixture with 400 lines is built once, outside the loop, so each iteration times only the
// recomputation over the same rows.
void BM_RecomputeSettledEmployee(benchmark::State &state)
{
    PayBench b(u("bench-recompute"));
    pay::setPayContext(*b.writer, pay::readPayContext(b.db, {}, {}));
    addLines(b, 400);
    for (auto _ : state)
        benchmark::DoNotOptimize(pay::recomputeEmployee(*b.writer, u("1001")));
}
BENCHMARK(BM_RecomputeSettledEmployee)->Unit(benchmark::kMillisecond);

}  // namespace

// The QCoreApplication exists for the whole run, before any benchmark opens a database.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
