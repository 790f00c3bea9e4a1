// The floor a batch is measured against: the row changes it made, replayed with bare
// SQLite in one transaction.
//   bench_replay_changes BEFORE.sqlite AFTER.sqlite [RUNS]
// finds every row AFTER holds that BEFORE does not (new or changed, by rowid) and
// every row BEFORE held that AFTER lacks, then RUNS times (default 3) copies BEFORE
// and applies those changes to the copy: one prepared INSERT OR REPLACE (or DELETE)
// per table, values bound, in one transaction. Prints REPLAY_ROWS= and the median
// REPLAY_CPU_S= and REPLAY_WALL_S=. LUMBRA_NO_SYNC=1 turns the syncs off, as it does
// for the program.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One row to write or delete. values hold duplicates made with sqlite3_value_dup, which main frees
// after the runs.
struct Change {
    std::size_t table;        // index in the table list
    sqlite3_int64 rowId;
    // The columns exclude the rowid, which is held apart in rowId.
    std::vector<sqlite3_value *> values;  // empty: a deletion
};

struct Table {
    std::string name;
    std::vector<std::string> columns;
};

// Wraps an identifier in double quotes and doubles any quote inside it: a"b gives "a""b".
std::string quoted(const std::string &name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// SQLITE_OK, SQLITE_DONE and SQLITE_ROW count as success; any other code throws with the context
// text and SQLite's message.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Throws through check when the SQL does not compile, so callers always get a statement.
sqlite3_stmt *prepare(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *s = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), db, sql.c_str());
    return s;
}

void exec(sqlite3 *db, const std::string &sql)
{
    check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str());
}

// Lists the tables present both in main (AFTER) and in b (BEFORE), leaving out SQLite's own
// sqlite_ tables; a table found on one side only is ignored.
std::vector<Table> tablesOf(sqlite3 *db)
{
    std::vector<Table> tables;
    sqlite3_stmt *s = prepare(db, "SELECT name FROM main.sqlite_master WHERE type = 'table' "
                                  "AND name NOT LIKE 'sqlite_%' AND name IN "
                                  "(SELECT name FROM b.sqlite_master WHERE type = 'table')");
    while (sqlite3_step(s) == SQLITE_ROW)
        tables.push_back({reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), {}});
    sqlite3_finalize(s);
    for (Table &t : tables) {
        sqlite3_stmt *c = prepare(db, "SELECT name FROM pragma_table_info(?)");
        sqlite3_bind_text(c, 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(c) == SQLITE_ROW)
            t.columns.push_back(reinterpret_cast<const char *>(sqlite3_column_text(c, 0)));
        sqlite3_finalize(c);
    }
    return tables;
}

// For each table, EXCEPT over rowid and all columns yields the AFTER rows that are new or differ
// in any value; a second EXCEPT over rowids alone yields the BEFORE rows gone from AFTER, recorded
// with empty values as deletions.
std::vector<Change> changesOf(sqlite3 *db, const std::vector<Table> &tables)
{
    std::vector<Change> changes;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string t = quoted(tables[i].name);
        sqlite3_stmt *s = prepare(db, "SELECT rowid, * FROM main." + t + " EXCEPT SELECT rowid, * "
                                      "FROM b." + t);
        while (sqlite3_step(s) == SQLITE_ROW) {
            Change c{i, sqlite3_column_int64(s, 0), {}};
            for (int k = 1; k < sqlite3_column_count(s); ++k)
                c.values.push_back(sqlite3_value_dup(sqlite3_column_value(s, k)));
            changes.push_back(std::move(c));
        }
        sqlite3_finalize(s);
        s = prepare(db, "SELECT rowid FROM b." + t + " EXCEPT SELECT rowid FROM main." + t);
        while (sqlite3_step(s) == SQLITE_ROW)
            changes.push_back({i, sqlite3_column_int64(s, 0), {}});
        sqlite3_finalize(s);
    }
    return changes;
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Applies every change to the copy in one BEGIN ... COMMIT; with LUMBRA_NO_SYNC=1 synchronous is
// turned OFF first.
void replay(const std::string &file, const std::vector<Table> &tables,
            const std::vector<Change> &changes)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db, "open");
    const char *noSync = std::getenv("LUMBRA_NO_SYNC");
    if (noSync && std::string(noSync) == "1")
        exec(db, "PRAGMA synchronous = OFF");
    std::vector<sqlite3_stmt *> upserts(tables.size(), nullptr), deletes(tables.size(), nullptr);
    exec(db, "BEGIN");
    for (const Change &c : changes) {
        const Table &t = tables[c.table];
        // A reference to the cache slot, so a statement prepared here is kept for every later
        // change of the same table and kind.
        sqlite3_stmt *&s = c.values.empty() ? deletes[c.table] : upserts[c.table];
        if (!s) {
            if (c.values.empty()) {
                s = prepare(db, "DELETE FROM " + quoted(t.name) + " WHERE rowid = ?");
            } else {
                std::string names = "rowid", marks = "?";
                for (const std::string &col : t.columns) {
                    names += ", " + quoted(col);
                    marks += ", ?";
                }
                s = prepare(db, "INSERT OR REPLACE INTO " + quoted(t.name) + " (" + names
                                    + ") VALUES (" + marks + ")");
            }
        }
        // The rowid is parameter 1 and the columns follow from 2, in the order of names built
        // above.
        sqlite3_bind_int64(s, 1, c.rowId);
        for (std::size_t k = 0; k < c.values.size(); ++k)
            sqlite3_bind_value(s, int(k) + 2, c.values[k]);
        check(sqlite3_step(s), db, "replay");
        // Reset lets the same prepared statement run again for the next change.
        sqlite3_reset(s);
    }
    exec(db, "COMMIT");
    for (sqlite3_stmt *s : upserts)
        sqlite3_finalize(s);
    for (sqlite3_stmt *s : deletes)
        sqlite3_finalize(s);
    sqlite3_close(db);
}

}  // namespace

// AFTER is opened read-only as main and BEFORE attached as b, so the queries read main as the new
// state and b as the old one.
int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_replay_changes BEFORE AFTER [RUNS]\n");
        return 2;
    }
    const std::string before = argv[1], after = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    try {
        sqlite3 *db = nullptr;
        check(sqlite3_open_v2(after.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
        sqlite3_stmt *attach = prepare(db, "ATTACH DATABASE ? AS b");
        sqlite3_bind_text(attach, 1, before.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(attach), db, "attach");
        sqlite3_finalize(attach);
        const std::vector<Table> tables = tablesOf(db);
        std::vector<Change> changes = changesOf(db, tables);

        std::vector<double> cpu, wall;
        // The copy is overwritten from BEFORE before each run, so every run replays onto the same
        // starting state; it is removed after the last run.
        const std::string copy = after + ".replay";
        for (int r = 0; r < runs; ++r) {
            std::filesystem::copy_file(before, copy,
                                       std::filesystem::copy_options::overwrite_existing);
            // Timing covers opening, replaying, committing and closing, but not the file copy.
            const double c0 = cpuSeconds();
            const auto w0 = std::chrono::steady_clock::now();
            replay(copy, tables, changes);
            cpu.push_back(cpuSeconds() - c0);
            wall.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
        }
        std::filesystem::remove(copy);
        // Sorted so the middle element is the median: 3 runs give index 1; with an even count the
        // upper of the two middle values is taken.
        std::sort(cpu.begin(), cpu.end());
        std::sort(wall.begin(), wall.end());
        std::printf("REPLAY_ROWS=%zu\nREPLAY_CPU_S=%.4f\nREPLAY_WALL_S=%.4f\n", changes.size(),
                    cpu[cpu.size() / 2], wall[wall.size() / 2]);
        // The duplicated values are freed only after every run has used them.
        for (Change &c : changes) {
            for (sqlite3_value *v : c.values)
                sqlite3_value_free(v);
        }
        sqlite3_close(db);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_replay_changes: %s\n", e.what());
        return 1;
    }
    return 0;
}
