#include "data/dbf/admin_check.h"

#include "data/dbf/cdx_error.h"
#include "data/dbf/verify.h"

#include <filesystem>

namespace lumbra::dbf {

namespace {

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
    const std::string want = lower(table.stem().string() + ".cdx");
    std::error_code ec;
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

}  // namespace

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
    std::size_t problems = 0;
    const VerifyReport header = verifyTableHeader(table.info());
    print(out, dbfPath, header);
    problems += header.problems.size();
    std::vector<std::filesystem::path> cdxFiles;
    if (indexFiles.empty()) {
        if (const std::filesystem::path structural = findIndex(dbfPath); !structural.empty())
            cdxFiles.push_back(structural);
    } else {
        cdxFiles.assign(indexFiles.begin(), indexFiles.end());
    }
    for (const std::filesystem::path &cdx : cdxFiles) {
        try {
            CdxOpenOptions options;
            options.readOnly = true;
            auto file = CdxFile::open(std::make_unique<FileIndexDevice>(
                                          cdx.string(), FileIndexDevice::Mode::ReadOnly),
                                      table.info().layout, options);
            const VerifyReport r = verifyIndex(*file, &table);
            print(out, cdx.string(), r);
            problems += r.problems.size();
            out << cdx.string() << " : " << file->tags().size() << " étiquette(s) vérifiée(s)\n";
        } catch (const CdxError &e) {
            out << "ERREUR " << e.what() << '\n';
            ++problems;
        }
    }
    if (cdxFiles.empty())
        out << dbfPath << " : pas d'index composé\n";
    out << (problems == 0 ? "Aucun problème trouvé.\n"
                          : std::to_string(problems) + " problème(s) trouvé(s).\n");
    return problems == 0 ? 0 : 1;
}

}  // namespace lumbra::dbf
