/*
 * Command-line check and repair of a DBF table and its compound .cdx indexes, writing French
 * messages to out and returning 0, 1 or 2. runDbfCheck loads the table, falls back to the
 * structural index found beside it when no files are named, and hands over to checkTable, which
 * verifies the header and each index and counts problems. runDbfRepair reads the tag definitions
 * and key order from the damaged structural index and passes them to repairIndexes. repairIndexes
 * rebuilds each file beside the old one, swaps it in, then reruns runDbfCheck on the rebuilt
 * files.
 */
#include "data/dbf/admin_check.h"

#include "data/dbf/cdx_error.h"
#include "data/dbf/verify.h"

#include <ctime>
#include <filesystem>

namespace lumbra::dbf {

namespace {

// Lowercases ASCII letters only. Other bytes, including accented ones, are left unchanged.
std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The structural index: the table's name with a .cdx extension, in any case.
std::filesystem::path findIndex(const std::filesystem::path &table)
{
    namespace fs = std::filesystem;
    // "CLIENTS.DBF" gives want "clients.cdx", which also matches "Clients.CDX".
    const std::string want = lower(table.stem().string() + ".cdx");
    // A directory that cannot be listed sets ec and yields no entries, so the result is empty and
    // treated as "no index".
    std::error_code ec;
    // An empty parent path means the table is in the current directory.
    for (const auto &e : fs::directory_iterator(table.parent_path().empty() ? "." : table.parent_path(), ec))
        if (lower(e.path().filename().string()) == want)
            return e.path();
    return {};
}

void print(std::ostream &out, const std::string &what, const VerifyReport &r)
{
    for (const std::string &p : r.problems)
        out << "ERREUR " << what << " : " << p << '\n';
    for (const std::string &n : r.notes)
        out << "note " << what << " : " << n << '\n';
}

// "endommage-YYYYMMDD-HHMMSS", local time, digits only (no locale involved).
std::string asideSuffix()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    // The result is "endommage-" plus 8 digits, a hyphen and 6 digits, which is 25 characters and
    // fits in 32 with the terminator.
    std::strftime(buf, sizeof buf, "endommage-%Y%m%d-%H%M%S", &local);
    return buf;
}

void rebuildOne(const IndexRebuild &file, const DbfImage &table, Collation collation,
                const std::string &suffix, std::ostream &out)
{
    namespace fs = std::filesystem;
    // Built beside, complete and flushed, before the damaged file moves aside: a
    // failure on the way leaves the damaged file where it was.
    const std::string fresh = file.path + ".reconstruction";
    {
        // The enclosing scope ends the index object's life before the renames below touch the
        // files.
        auto index = CdxFile::create(
            std::make_unique<FileDevice>(fresh, FileDevice::Mode::Replace),
            table.info().layout, file.tags, table, collation);
        index->flush();
    }
    // When no old file exists, the new one simply takes its name.
    if (fs::exists(file.path)) {
        const std::string aside = file.path + "." + suffix;
        // The suffix is shared by every file of one run, so all the set-aside copies carry the
        // same time.
        fs::rename(file.path, aside);
        out << file.path << " : ancien index gardé sous " << aside << '\n';
    }
    fs::rename(fresh, file.path);
    out << file.path << " : " << file.tags.size() << " étiquette(s) reconstruite(s)\n";
}

}  // namespace

int repairIndexes(const std::string &dbfPath, const std::vector<IndexRebuild> &files,
                  Collation collation, std::ostream &out)
{
    DbfImage table;
    try {
        // An unreadable table returns 2 before any index file is touched.
        table = DbfImage::load(dbfPath);
    } catch (const std::exception &e) {
        out << "ERREUR " << e.what() << " ; la table elle-même est illisible, ses index ne "
               "peuvent pas être reconstruits.\n";
        return 2;
    }
    // Computed once for the whole run, so each set-aside file of this repair gets the same suffix.
    const std::string suffix = asideSuffix();
    std::vector<std::string> paths;
    for (const IndexRebuild &file : files) {
        try {
            rebuildOne(file, table, collation, suffix, out);
            paths.push_back(file.path);
        } catch (const std::exception &e) {
            out << "ERREUR " << file.path << " : reconstruction impossible : " << e.what() << '\n';
            // Stops at the first failure without running the check. Files rebuilt earlier in the
            // loop stay in place.
            return 2;
        }
    }
    // Only the rebuilt paths are checked, so runDbfCheck does not look for the structural index
    // itself.
    return runDbfCheck(dbfPath, out, paths);
}

int runDbfRepair(const std::string &dbfPath, std::ostream &out)
{
    const std::filesystem::path cdx = findIndex(dbfPath);
    if (cdx.empty()) {
        out << "ERREUR " << dbfPath << " : pas d'index composé à reconstruire\n";
        return 2;
    }
    IndexRebuild file{cdx.string(), {}};
    CdxOpenOptions options;
    options.readOnly = true;
    // The default order kept when the old keys cannot be read.
    Collation collation = options.ambiguousCollation;
    try {
        DbfImage table = DbfImage::load(dbfPath);
        const auto openOld = [&] {
            return CdxFile::open(
                std::make_unique<FileDevice>(file.path, FileDevice::Mode::ReadOnly),
                table.info().layout, options);
        };
        // The order is read from the old keys when they can still be read; the tags
        // need only the headers.
        try {
            // Any tag whose collation is not fixed supplies the order. If several do, the last one
            // read wins.
            const auto old = openOld();
            for (const auto &t : old->tags())
                if (!t->fixedCollation())
                    collation = t->collation();
        } catch (const DbfError &) {
            out << file.path << " : ordre des clés illisible, " << collationName(collation)
                << " retenu\n";
        }
        options.collation = collation;
        // Reopened with the chosen collation, only to read each tag's name, expressions and
        // options.
        const auto old = openOld();
        for (const auto &t : old->tags())
            file.tags.push_back({t->name(), t->keyExpression(), t->forExpression(),
                                 t->isDescending(), t->isUnique()});
    } catch (const std::exception &e) {
        out << "ERREUR " << e.what() << " ; les étiquettes de l'index ne peuvent pas être lues, "
               "il faut le recréer avec le programme qui l'a créé.\n";
        return 2;
    }
    return repairIndexes(dbfPath, {file}, collation, out);
}

int runDbfCheck(const std::string &dbfPath, std::ostream &out,
                const std::vector<std::string> &indexFiles)
{
    DbfImage table;
    try {
        table = DbfImage::load(dbfPath);
    } catch (const std::exception &e) {
        out << "ERREUR " << e.what() << '\n';
        return 2;
    }
    std::vector<std::string> cdxFiles = indexFiles;
    if (cdxFiles.empty()) {
        // Used only when the caller named no index files. A table without one is checked on its
        // header alone.
        if (const std::filesystem::path structural = findIndex(dbfPath); !structural.empty())
            cdxFiles.push_back(structural.string());
    }
    return checkTable(table, dbfPath, cdxFiles, out, [](const std::string &path) {
        return std::make_unique<FileDevice>(path, FileDevice::Mode::ReadOnly);
    });
}

int checkTable(const DbfImage &table, const std::string &tableName,
               const std::vector<std::string> &indexFiles, std::ostream &out,
               const std::function<std::unique_ptr<Device>(const std::string &)> &openIndex)
{
    std::size_t problems = 0;
    const VerifyReport header = verifyTableHeader(table.info());
    print(out, tableName, header);
    problems += header.problems.size();
    for (const std::string &cdx : indexFiles) {
        try {
            CdxOpenOptions options;
            options.readOnly = true;
            // The index is opened read-only.
            auto file = CdxFile::open(openIndex(cdx), table.info().layout, options);
            const VerifyReport r = verifyIndex(*file, &table);
            print(out, cdx, r);
            problems += r.problems.size();
            out << cdx << " : " << file->tags().size() << " étiquette(s) vérifiée(s)\n";
        } catch (const DbfError &e) {
            out << "ERREUR " << e.what() << '\n';
            ++problems;
        }
    }
    if (indexFiles.empty())
        out << tableName << " : pas d'index composé\n";
    out << (problems == 0 ? "Aucun problème trouvé.\n"
                          : std::to_string(problems) + " problème(s) trouvé(s).\n");
    // Any problem, in the header or in an index, gives 1.
    return problems == 0 ? 0 : 1;
}

}  // namespace lumbra::dbf
