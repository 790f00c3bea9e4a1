/*
 * Declares the AVANTAGE tables the program reads: each table's fields, its index files with their
 * tags and key expressions, and the tag made current on opening. The small builders (C, N, L, M2,
 * family, single) keep the declarations short. makeTables assembles the fixed list, and tables()
 * keeps it in a function-local static. table() finds an entry by case-insensitive name. The yearly
 * cumulatives table carries the year in its name, so cumulativesTable builds it afresh on each
 * call and it is never part of the fixed list.
 */
#include "data/avantage/avantage_schema.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace lumbra::avantage {

namespace {

// Compares two names letter by letter after upper-casing, so "Etypetr" matches "ETYPETR". Names of
// different lengths are rejected before std::equal, which would otherwise read past the end of b.
// The cast to unsigned char keeps bytes above 127 out of the negative range that std::toupper does
// not accept.
bool sameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                  return std::toupper(static_cast<unsigned char>(x))
                         == std::toupper(static_cast<unsigned char>(y));
              });
}

// These builders fill FieldDecl's members in order (name, type, length, decimals): C is a text
// field of the given width, N a number with optional decimals, and L a logical that is always one
// character wide.
FieldDecl C(const std::string &name, int length)
{
    return {name, 'C', length, 0};
}
FieldDecl N(const std::string &name, int length, int decimals = 0)
{
    return {name, 'N', length, decimals};
}
FieldDecl L(const std::string &name)
{
    return {name, 'L', 1, 0};
}
// Amounts: 12 digits with cents, as the package keeps money.
FieldDecl M2(const std::string &name)
{
    return N(name, 12, 2);
}
void family(std::vector<FieldDecl> &fields, const std::string &prefix, int from, int to,
            const FieldDecl &like)
{
    // Appends fields prefix+from through prefix+to, both ends included, each taking like's type,
    // width and decimals but not its name. For example, family(p.fields, "Gdate", 1, 52, C("",
    // 10)) adds Gdate1 … Gdate52, fifty-two text fields of width 10.
    for (int n = from; n <= to; ++n)
        fields.push_back({prefix + std::to_string(n), like.type, like.length, like.decimals});
}
// One index file holding one tag of the same name.
IndexFileDecl single(const std::string &tag, const std::string &expression)
{
    // The tag is ascending, not unique and has no FOR expression, so it covers every record; the
    // file name is the tag plus ".CDX", as in EPNUM.CDX.
    return {tag + ".CDX", {{tag, expression, {}, false, false}}};
}

// Builds the list in the order tables() hands it out. An empty defaultOrder leaves no tag current
// on opening; otherwise it names a tag, not an index file. Only IDENTIF is marked inRoot.
std::vector<TableDecl> makeTables()
{
    std::vector<TableDecl> t;

    t.push_back({"IDENTIF", true, {C("IDENTNUM", 2), C("IDENTNOM", 40)},
                 {single("IDENTNUM", "IDENTNUM"), single("IDENTNOM", "UPPER(IDENTNOM)")},
                 "IDENTNUM"});

    {
        TableDecl e{"EMPLOY", false, {}, {}, "EPNOM"};
        // Twenty-eight fields; EFLAGREV and EFLAGDED are twenty characters wide, matching
        // kOtherCount, the count the header ties these flag texts to.
        e.fields = {C("EPNUM", 4),     C("EPNOM", 30),    C("EPNOM2", 30),  C("EADR", 40),
                    C("EPVIL", 30),    C("ECOD", 7),      C("ETEL", 14),    C("ENAS", 11),
                    N("ESAL", 10, 4),  N("ENBRHRE", 6, 2), N("EPOURVAC", 6, 2), N("EVAD", 12, 2),
                    C("EACTIF", 1),    C("EFOLIO", 12),   C("EINSTITUT", 3), C("ETRANSIT", 5),
                    N("EPERI", 3),     C("ESHO", 2),      C("Etypetr", 2),  C("EPRO", 2),
                    C("EGLS", 5),      C("EGLB", 5),      C("EGLV", 5),     C("EGLC", 5),
                    N("Ecssttau", 8, 4), C("EFLAGREV", 20), C("EFLAGDED", 20), C("Eunion", 10)};
        // The default order EPNOM therefore sorts by the upper-cased concatenation of EPNOM and
        // EPNOM2, without regard to case.
        e.indexFiles = {single("EPNUM", "EPNUM"), single("EPNOM", "UPPER(EPNOM+EPNOM2)")};
        t.push_back(e);
    }

    t.push_back({"EMPDED", false,
                 {C("EPNUM", 4), C("ECODDED", 2), M2("EFIXEMP"), N("EPRCEMP", 8, 4), M2("EFIXEUR"),
                  N("EPRCEUR", 8, 4), N("EUNIEUR", 10, 2)},
                 {},
                 ""});
    t.push_back({"EMPREV", false, {C("EPNUM", 4), C("ECODREV", 2), M2("EFIXREV")}, {}, ""});
    t.push_back({"CONTRA", false, {C("CONUM", 10), C("CONOM", 50), L("COINACTIF")},
                 {single("CONUM", "CONUM")}, "CONUM"});

    {
        TableDecl p{"PERIOD", false, {N("GNPER", 3)}, {}, ""};
        family(p.fields, "Gdate", 1, 52, C("", 10));
        t.push_back(p);
    }

    t.push_back({"REVADD", false, {C("SDREV", 30), C("RPOST", 5), C("REPREV", 20), L("SAVIMPOS")},
                 {}, ""});
    t.push_back({"DEDADD", false, {C("SDDED", 30), C("DPOST", 5), C("REPDED", 20)}, {}, ""});

    t.push_back({"SOLDE", false,
                 {N("SNEXTP", 10), N("SNEXTR", 10), N("SNEXTB", 10), N("SNOCHQB1", 10),
                  C("SDEFCAP", 5), C("SdefCar", 5), N("SPTXF1", 8, 5), C("STPSP", 5), C("STPSR", 5),
                  C("STVQP1", 5), C("STXPROGL1", 20)},
                 {},
                 ""});
    t.push_back({"SALPST", false, {C("SALCODE", 2)}, {}, ""});

    {
        TableDecl f{"FOURNI", false, {}, {}, "FNUM"};
        f.fields = {C("FNUM", 10),    C("FNOM", 40),     C("FADR", 40),     C("FVIL", 30),
                    C("FCOD", 7),     C("FTEL", 14),     C("FRESP", 30),    C("FCAP", 5),
                    C("FRAP", 5),     M2("FACM"),        M2("FACA"),        M2("FACD"),
                    L("FESCTAX"),     L("FFRA"),         L("FCONDJR"),      N("FDEB", 10),
                    C("FNUMTPS", 15), C("FNUMTVQ", 16),  C("FINSTITUT", 3), C("FTRANSIT", 5),
                    C("FFOLIO", 12),  C("FNOENT", 15),   C("FREG", 3),      C("FGROS", 1)};
        f.indexFiles = {single("FNUM", "FNUM"), single("FNOM", "UPPER(FNOM)"),
                        single("FVIL", "UPPER(FVIL)"), single("FREG", "FREG"),
                        single("FGROS", "FGROS")};
        t.push_back(f);
    }

    {
        TableDecl c{"CLIENT", false, {}, {}, "CNOM"};
        c.fields = {C("CNUM", 10),  C("CNOM", 40), C("CADR", 40), C("CVIL", 30), C("CCOD", 7),
                    C("CTELR", 14), C("CRESP", 30), C("CCAR", 5), N("CNIVTAX", 2),
                    N("CCPRIXV", 2), L("CESCTAX"), L("CFRA"), C("CRAR", 5), C("CTXF", 15),
                    C("CTXP", 16), C("CVEND", 3)};
        c.indexFiles = {single("CNUM", "CNUM"), single("CNOM", "UPPER(CNOM)"),
                        single("CVIL", "UPPER(CVIL)"), single("CVEND", "CVEND")};
        t.push_back(c);
    }

    t.push_back({"LIVRE", false, {C("LNUM", 5), C("LNOM", 40), C("LTYP", 1), L("LBAN")},
                 {single("LNUM", "LNUM"), single("LNOM", "UPPER(LNOM)")}, "LNUM"});

    {
        TableDecl p{"PYBBIL", false, {}, {}, "PFOUR"};
        p.fields = {C("PCOMPTE", 6), C("PDATE", 10), C("PFOUR", 10), C("PFNOM", 40),
                    C("PNOGL", 5),   L("PCALCF"),    L("PCALCP"),    C("PFCTFOUR", 15),
                    C("PDESC", 40)};
        // After the nine fixed fields come PGL1 … PGL10 and then PMONT1 … PMONT10, so all amounts
        // follow all account codes rather than alternating with them; PTOTAL, PSOLDE and PCONUM
        // close the list, 32 fields in all.
        family(p.fields, "PGL", 1, 10, C("", 5));
        family(p.fields, "PMONT", 1, 10, M2(""));
        p.fields.push_back(M2("PTOTAL"));
        p.fields.push_back(M2("PSOLDE"));
        p.fields.push_back(C("PCONUM", 10));
        // The tag PFOUR orders by supplier and then by date within a supplier; the file and tag
        // over PCOMPTE are named PCOMPT, so lookups must use that shorter name.
        p.indexFiles = {single("PFOUR", "PFOUR+PDATE"), single("PCOMPT", "PCOMPTE"),
                        single("PDATE", "PDATE"), single("PCONUM", "PCONUM")};
        t.push_back(p);
    }

    t.push_back({"PYBACM", false,
                 {C("PANOPAI", 9), C("PADATE", 10), M2("PAMONT"), C("PACHEQ", 8), C("PABNQ", 5),
                  C("PASEQ", 6)},
                 {single("PASEQ", "PASEQ"), single("PANOPA", "PANOPAI")},
                 "PASEQ"});

    {
        TableDecl r{"RCVBIL", false, {}, {}, "RCLI"};
        r.fields = {C("RCOMPTE", 6), C("RDATE", 10), C("RCLI", 10), C("RCLINOM", 40),
                    C("RNOGL", 5),   C("RCOMCLI", 15), C("RDESC", 40), L("RCREDIT")};
        // Same layout as PYBBIL: RGL1 … RGL10, then RMONT1 … RMONT10, then RTOTAL, RSOLDE and
        // RCONUM, 31 fields in all.
        family(r.fields, "RGL", 1, 10, C("", 5));
        family(r.fields, "RMONT", 1, 10, M2(""));
        r.fields.push_back(M2("RTOTAL"));
        r.fields.push_back(M2("RSOLDE"));
        r.fields.push_back(C("RCONUM", 10));
        r.indexFiles = {single("RCLI", "RCLI+RDATE"), single("RCOMPT", "RCOMPTE"),
                        single("RDATE", "RDATE"), single("RCONUM", "RCONUM")};
        t.push_back(r);
    }

    t.push_back({"RCVACM", false,
                 {C("RANOPAI", 9), C("RADATE", 10), C("RABNQ", 5), L("RACREDIT"), L("RARET"),
                  C("RASEQ", 6), M2("RAMONT")},
                 {single("RANOPA", "RANOPAI"), single("RASEQ", "RASEQ")},
                 "RANOPA"});

    t.push_back({"BANQUE", false,
                 {C("BNUM", 6),  C("BGLB", 5),  C("BDAT", 10), C("BNOM", 40), C("BTYP", 1),
                  C("BFRN", 10), C("BCLI", 10), C("BCHQ", 10), L("BCBA"),     C("BCDAT", 10),
                  C("BGL1", 5),  M2("BMONT1"),  M2("BMNT"),    C("BPROV", 1), C("AVI", 10),
                  L("BFLOT"),    C("Bfact", 6)},
                 {single("BNUM", "BNUM"), single("BCLI", "BCLI"), single("BDAT", "BDAT+BTYP"),
                  single("BFRN", "BFRN"), single("BGLB", "BGLB"), single("BCHQ", "BCHQ")},
                 "BDAT"});

    t.push_back({"TRANS", false,
                 {C("TCONUM", 10), C("TNOGL", 5), C("TDATE", 10), C("TNOSEQ", 10), N("TMNT", 12, 2)},
                 {{"TNOSEQ.CDX", {{"TRANS", "TNOSEQ", {}, false, false}}}},
                 "TRANS"});

    t.push_back({"SAISIE", false,
                 {C("SADDID", 10), C("SFIN", 10),  C("SDATE", 10), C("SCONT", 10), C("SEMP", 4),
                  N("SPERI", 3),   C("SSHO", 2),   C("STYPETR", 2), N("SPOURVAC", 6, 2),
                  C("SPRO", 2),    C("SGLS", 5),   C("SGLB", 5),   C("SGLV", 5),  C("SGLC", 5),
                  N("SCSST", 8, 4), N("STAUX", 10, 4), M2("SCOTVAC"), M2("SCOURU"), M2("SVACANP"),
                  M2("SVACANP2"), M2("SVACAN"), M2("SREG"), N("SHRECHOM", 8, 2)},
                 {single("SEMP", "SEMP"), single("SFIN", "SEMP+SFIN+SDATE+SCONT"),
                  single("SCONT", "SCONT")},
                 "SFIN"});

    t.push_back({"SAIDED", false,
                 {C("SADDID", 10), C("SCODDED", 2), C("SDPOST", 5), M2("SDEDE"), M2("SDEDR"),
                  N("SPRCR", 8, 4), N("SHRER", 8, 2)},
                 {single("SAIDED", "SADDID+SCODDED")},
                 "SAIDED"});
    t.push_back({"SAIREV", false, {C("SADDID", 10), C("SCODREV", 2), M2("SREV"), C("SRPOST", 5)},
                 {single("SAIREV", "SADDID+SCODREV")}, "SAIREV"});

    {
        TableDecl w{"WAGE", false, {}, {}, "WEMP"};
        w.fields = {C("WEMP", 4), C("WFIN", 10), M2("WNET"), C("WCSST", 10), M2("WMNTREG")};
        // WREV1 … WREV20 (kOtherCount) follow the five fixed fields, then the nine named amounts
        // in the order written, 34 fields in all.
        family(w.fields, "WREV", 1, kOtherCount, M2(""));
        for (const char *f : {"WIFED", "WIPRO", "WCHOM", "WRQAP", "WRRQ", "WFSTQ", "WASSCOLE",
                              "WFPENSE", "WFPENSR"})
            w.fields.push_back(M2(f));
        w.indexFiles = {single("WEMP", "WEMP+WFIN"), single("WFIN", "WFIN")};
        t.push_back(w);
    }

    return t;
}

}  // namespace

const FieldDecl *TableDecl::field(const std::string &fieldName) const
{
    // Linear search that returns the first field whose name matches without regard to case, or
    // nullptr. The pointer aims into fields, so for entries of tables() it stays valid for the
    // whole run.
    for (const FieldDecl &f : fields) {
        if (sameName(f.name, fieldName))
            return &f;
    }
    return nullptr;
}

std::vector<std::string> TableDecl::indexFileNames() const
{
    std::vector<std::string> out;
    // One name per index file, in declared order, not one per tag.
    for (const IndexFileDecl &f : indexFiles)
        out.push_back(f.fileName);
    return out;
}

const std::vector<TableDecl> &tables()
{
    // Built on the first call and kept for the rest of the run; C++ runs this initialisation once
    // even when several threads call at the same time.
    static const std::vector<TableDecl> all = makeTables();
    return all;
}

const TableDecl *table(const std::string &name)
{
    // Returns the first declared table whose name matches without regard to case, so "employ"
    // finds EMPLOY; nullptr when none does.
    for (const TableDecl &t : tables()) {
        if (sameName(t.name, name))
            return &t;
    }
    return nullptr;
}

TableDecl cumulativesTable(int twoDigitYear)
{
    char yy[3];
    // Only the last two decimal digits are used: 24 gives "CUM24", 2024 also gives "CUM24", and 5
    // gives "CUM05".
    yy[0] = static_cast<char>('0' + (twoDigitYear / 10) % 10);
    yy[1] = static_cast<char>('0' + twoDigitYear % 10);
    yy[2] = '\0';
    const std::string name = std::string("CUM") + yy;
    TableDecl c{name, false, {C("TNOEMP", 4), C("TEMPCODE", 4)}, {}, name};
    // The fields are TNOEMP and TEMPCODE, twenty TREV and twenty TDEDE amounts, then twelve named
    // amounts: 54 fields in all. The name serves as the default order and as the single tag, as in
    // CUM24.CDX holding tag CUM24.
    family(c.fields, "TREV", 1, kOtherCount, M2(""));
    family(c.fields, "TDEDE", 1, kOtherCount, M2(""));
    for (const char *f : {"TMNTREG", "TVACANP", "TIFED", "TIPRO", "TCHOM", "TRQAP", "TRPDB",
                          "TASSCOLE", "TRRQ", "TFSTQ", "TFPENSE", "THRECHOM"})
        c.fields.push_back(M2(f));
    // An employee's rows are found from (TNOEMP, "1") and read forward.
    c.indexFiles = {single(name, "TNOEMP+TEMPCODE")};
    return c;
}

}  // namespace lumbra::avantage
