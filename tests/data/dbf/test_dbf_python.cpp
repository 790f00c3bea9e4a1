// Independent reader check: tables written by the engine are read back by Python's
// dbfread (Debian python3-dbfread) and must give the same values.

#include "data/dbf/dbf_table.h"
#include "test_dbf_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace lumbra::dbf {
namespace {

// The first Python that has dbfread ("" if none): the one on PATH may be a private build.
std::string pythonWithDbfread()
{
    // The PATH python3 is tried first, then the system one. The first whose "import dbfread" exits
    // with status 0 is returned, and the command's output is discarded so only the status counts.
    for (const char *candidate : {"python3", "/usr/bin/python3"}) {
        const std::string cmd =
            std::string(candidate) + " -c \"import dbfread\" >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0)
            return candidate;
    }
    // Empty means no usable Python; the test skips on it.
    return {};
}

// Returns the command's whole standard output, read through popen in 4 KB chunks until fread gives
// 0. It returns an empty string when the pipe cannot open and ignores the exit status, so failures
// show up as differing text.
std::string run(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

// Prints every record, deleted ones included, one "field=value" per line.
const char *kReader = R"PY(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding=sys.argv[2], load=True)
def show(kind, recs):
    for r in recs:
        print(kind)
        for k, v in r.items():
            if isinstance(v, float):
                v = repr(v)
            print("%s=%s" % (k, v))
show("live", t.records)
show("deleted", t.deleted)
)PY";

TEST(DbfIndependentReader, DbfreadReadsWhatTheEngineWrites)
{
    const std::string python = pythonWithDbfread();
    if (python.empty())
        GTEST_SKIP() << "python3 with the dbfread module (python3-dbfread) not found";
    test::TempDir dir;
    const std::string script = dir.file("lire.py");
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before Python runs it.
    std::ofstream(script) << kReader;

    struct Case {
        const char *name;
        TableFormat format;
        std::uint8_t codePage;
        const char *encoding;
    } cases[] = {
        {"Visual FoxPro 1252", TableFormat::VisualFoxPro, 0x03, "cp1252"},
        {"FoxPro 2 850", TableFormat::FoxPro2, 0x02, "cp850"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool vfp = c.format == TableFormat::VisualFoxPro;
        const std::string path = dir.file(std::string(vfp ? "vfp" : "fox") + ".dbf");
        std::vector<FieldSpec> fields = {
            {"NOM", 'C', 30}, {"MONTANT", 'N', 12, 2}, {"ACTIF", 'L'}, {"PAYE", 'D'}};
        if (vfp) {
            fields.push_back({"NBR", 'I'});
            fields.push_back({"PRIX", 'Y'});
            fields.push_back({"QUAND", 'T'});
        }
        CreateOptions options;
        options.format = c.format;
        options.codePageByte = c.codePage;
        {
            auto t = DbfTable::create(path, fields, options);
            t->beginAppend();
            t->setString("NOM", "Hélène Bédard-Côté");
            t->setDouble("MONTANT", -1234.567);
            t->setBool("ACTIF", true);
            t->setString("PAYE", "2024-02-29");
            if (vfp) {
                t->setInt("NBR", -42);
                t->setDouble("PRIX", 19.99);
                t->setString("QUAND", "2024-02-29 23:59:58");
            }
            t->post();
            t->beginAppend();
            t->setString("NOM", "Scierie Saint-Éloi");
            t->setInt("MONTANT", 7);
            t->setBool("ACTIF", false);
            t->post();
            // setDeleted applies to the current record, the one just posted, so dbfread must list
            // the second record under deleted.
            t->setDeleted(true);
            t->close();
        }
        const std::string got =
            run(python + " " + script + " " + path + " " + c.encoding + " 2>&1");
        std::string expected = std::string("live\n") + "NOM=Hélène Bédard-Côté\n"
                               + "MONTANT=-1234.57\nACTIF=True\nPAYE=2024-02-29\n";
        if (vfp)
            expected += "NBR=-42\nPRIX=19.99\nQUAND=2024-02-29 23:59:58\n";
        expected += std::string("deleted\n") + "NOM=Scierie Saint-Éloi\nMONTANT=7.0\n"
                    + "ACTIF=False\nPAYE=None\n";
        if (vfp)
            expected += "NBR=0\nPRIX=0\nQUAND=None\n";
        EXPECT_EQ(expected, got);
    }
}

}  // namespace
}  // namespace lumbra::dbf
