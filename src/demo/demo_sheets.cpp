// The demo's measurement sheets, written through the sheet rules as a clerk's entry
// would write them: numbered, crews chosen, rates and amounts computed by the rules.

#include "demo/demo_sheets.h"
#include "app/text.h"

#include "data/record_rules.h"
#include "data/record_writer.h"
#include "pay/pay_rules.h"
#include "pay/sheet_entry_context.h"
#include "pay/sheet_rules.h"

#include <array>
#include <functional>
#include <vector>

namespace lumbra::demo::detail {

namespace {

/// A crew of four cutters and both skidders, so that the sheets exercise every role.
void addFullCrew(data::RecordWriter &writer, const CompanyProfile &company)
{
    const bool large = company.large;
    data::Record crew = writer.newRecord(u("EQUIPE"));
    // Crew codes differ by company: EQ04 for the large one, EQ22 otherwise; the sheets below name
    // the same codes.
    crew.setValue(u("EQUIPE"), large ? u("EQ04") : u("EQ22"));
    const QStringList cutters = large ? QStringList{u("1001"), u("1002"), u("1005"), u("1006")}
                                      : QStringList{u("2001"), u("2002"), u("2003"), u("2004")};
    for (int n = 1; n <= 4; ++n) {
        crew.setValue(u("BUCHERON%1").arg(n), cutters.at(n - 1));
        crew.setValue(u("ACT_BUC%1").arg(n), u("ABAT"));
        // Four cutters at 0.25 each share one whole, as each skidder's share below is 1.0.
        crew.setValue(u("PART_BUC%1").arg(n), 0.25);
    }
    crew.setValue(u("DEBARD_H"), large ? u("1009") : u("2005"));
    // For the smaller company the same employee, 2005, skids by hand and by machine.
    crew.setValue(u("DEBARD_M"), large ? u("1010") : u("2005"));
    crew.setValue(u("ACT_DEBH"), u("DEBP"));
    crew.setValue(u("ACT_DEBM"), u("DEBP"));
    crew.setValue(u("PART_DEBH"), 1.0);
    crew.setValue(u("PART_DEBM"), 1.0);
    crew.setValue(u("DATE_MAJ"), isoDateTime(QDate(2026, 1, 5)));
    writer.post(crew);
}

// day is counted from the period's start for DATE_MESU; number is the answer given to the next
// sheet-number request; crew is the code handed to chooseCrew.
struct SheetHeading {
    pay::SheetKind kind;
    const char *number;
    int day;  ///< days after the start of the period
    const char *species;
    const char *crew;
    bool reported;
};

// Writes sheets through a RecordWriter whose interaction is the sheet entry context, so requests
// from the pay rules, such as the next sheet number, get answers set by the maker.
class SheetMaker {
public:
    SheetMaker(QSqlDatabase db, const Period &period, const QString &project)
        : db_(db), period_(period), project_(project), entry_(silent_),
          writer_(db, entry_, rules())
    {
        entry_.initialise(db);
    }

    /// A sheet with its heading and crew; measures(sheet) fills the measures.
    void make(const SheetHeading &h, const std::function<void(data::Record &)> &measures)
    {
        // Set before the sheet is created and posted, so the number requested for it is h.number.
        entry_.answerNextNumber(u(h.number));
        data::Record sheet = writer_.newRecord(pay::sheetTable(h.kind));
        sheet.setValue(u("DATE_MESU"), isoDateTime(period_.start.addDays(h.day)));
        sheet.setValue(u("PROJET"), project_);
        sheet.setValue(u("CODEARB"), u(h.species));
        entry_.chooseCrew(db_, sheet, u(h.crew));
        measures(sheet);
        // Totals are computed after the measures are filled: ExecuteDb25 for apparent sheets,
        // applyStemTotals for stem sheets; board-feet sheets get neither here.
        if (h.kind == pay::SheetKind::Apparent)
            entry_.ExecuteDb25(db_, sheet, false, 0);
        else if (h.kind == pay::SheetKind::Stems)
            pay::applyStemTotals(sheet);
        // Reported to inventory and pay: locked from now on.
        sheet.setValue(u("REPORT_C"), h.reported);
        writer_.post(sheet);
    }

    data::RecordWriter &writer() { return writer_; }

private:
    static const data::RecordRules &rules()
    {
        // Built once on first use with the pay rules and shared by every maker; C++ runs the
        // initialiser once even under concurrent first calls.
        static const data::RecordRules registry = [] {
            data::RecordRules r;
            pay::registerPayRules(r);
            return r;
        }();
        return registry;
    }

    QSqlDatabase db_;
    Period period_;
    QString project_;
    // Members are built in declaration order: silent_ before entry_, which gets it, and entry_
    // before writer_, which gets entry_; reordering them would hand over unbuilt objects.
    data::SilentInteraction silent_;
    pay::SheetEntryContext entry_;
    data::RecordWriter writer_;
};

// One pile of an apparent sheet, written to LONGn, HAUTn and REDn.
struct Pile {
    double length, height, reduction;
};

/// Piles of 8-foot (2.44 m) logs.
std::function<void(data::Record &)> piles(std::vector<Pile> list)
{
    // The list is captured by value so the function keeps its piles after piles() returns; piles
    // are numbered from 1, e.g. the third writes PILE3 "Pile 3", LONG3, HAUT3 and RED3.
    return [list](data::Record &sheet) {
        sheet.setValue(u("LONGEUR"), 2.44);
        for (int n = 0; n < static_cast<int>(list.size()); ++n) {
            const QString k = QString::number(n + 1);
            sheet.setValue(u("PILE") + k, u("Pile ") + k);
            sheet.setValue(u("LONG") + k, list[n].length);
            sheet.setValue(u("HAUT") + k, list[n].height);
            sheet.setValue(u("RED") + k, list[n].reduction);
        }
    };
}

}  // namespace

// The large company gets three apparent sheets, one stems sheet, one board-feet sheet and two
// skidding records; the other gets one apparent and one stems sheet. Only the large company's
// A-101 is marked reported.
void writeDemoSheets(QSqlDatabase db, const CompanyProfile &company, const Period &period)
{
    const QString project = company.large ? u("01-2026-001") : u("02-2026-001");
    SheetMaker maker(db, period, project);
    // The crew goes in before any sheet, since EQ04 and EQ22 are named by sheets below.
    addFullCrew(maker.writer(), company);
    using K = pay::SheetKind;

    if (company.large) {
        maker.make({K::Apparent, "A-101", 1, "SAB", "EQ01", true},
                   piles({{6.0, 1.8, 0.5}, {4.5, 1.6, 0.0}, {5.2, 1.7, 0.3}}));
        maker.make({K::Apparent, "A-102", 2, "EPN", "EQ04", false},
                   piles({{7.1, 1.9, 0.8}, {3.8, 1.5, 0.0}}));
        maker.make({K::Apparent, "A-103", 3, "SAB", "EQ02", false},
                   piles({{5.5, 1.75, 0.4}, {6.3, 1.85, 0.6}, {2.9, 1.2, 0.0},
                          {4.4, 1.6, 0.2}}));
    } else {
        maker.make({K::Apparent, "A-101", 1, "SAB", "EQ22", false},
                   piles({{6.0, 1.8, 0.5}, {4.5, 1.6, 0.0}, {5.2, 1.7, 0.3}}));
    }

    // Hardwood stems per class, one class reduced more than counted.
    maker.make({K::Stems, company.large ? "T-201" : "T-211", 2, "ERS",
                company.large ? "EQ02" : "EQ21", false},
               [](data::Record &sheet) {
                   // Each triple is diameter class, stems counted and stems reduced, written to
                   // TIGEd and REDd; class 40 reduces 2 of 1.
                   const std::array<std::array<int, 3>, 7> stems = {{
                       {16, 14, 1}, {20, 22, 2}, {24, 18, 0}, {28, 11, 1}, {32, 6, 0},
                       {36, 3, 0}, {40, 1, 2}}};
                   for (const auto &[d, count, reduced] : stems) {
                       sheet.setValue(u("TIGE%1").arg(d), count);
                       sheet.setValue(u("RED%1").arg(d), reduced);
                   }
               });

    if (!company.large)
        return;
    // Jack pine logs under the Roy rule, counted in thousands of board feet.
    maker.make({K::BoardFeet, "P-301", 3, "PIG", "EQ04", false}, [](data::Record &sheet) {
        // Each triple is length, suffix and count; pay::logColumn maps length and suffix to the
        // column.
        const std::array<std::array<int, 3>, 7> logs = {{
            {12, 8, 12}, {12, 10, 9}, {12, 12, 4}, {16, 9, 7}, {16, 11, 5}, {16, 14, 2},
            {8, 18, 6}}};
        for (const auto &[length, suffix, count] : logs)
            sheet.setValue(pay::logColumn(length, suffix), count);
    });

    // Wood skidded without cutting, waiting to be reported to the pay: a machine and
    // its operator on one record, the operator alone on the other.
    struct Skidding {
        const char *species, *machine, *man;
        double machineRate, manRate, volume;
    };
    // An empty machine means the operator worked alone: the record gets machine "0000", no machine
    // activity and DEBH instead of DEBP.
    const Skidding skidding[] = {{"SAB", "1004", "1003", 3.10, 2.25, 18.5},
                                 {"EPN", "", "1008", 0.0, 4.52, 6.0}};
    for (const Skidding &s : skidding) {
        data::Record r = maker.writer().newRecord(u("Debardsc"));
        r.setValue(u("PROJET"), project);
        r.setValue(u("CODEARB"), u(s.species));
        r.setValue(u("DATE_MESU"), isoDateTime(period.start.addDays(2)));
        r.setValue(u("MACHINE"), s.machine[0] ? u(s.machine) : u("0000"));
        r.setValue(u("ACT_M"), s.machine[0] ? u("DEBP") : QString());
        r.setValue(u("TAUX_M"), s.machineRate);
        r.setValue(u("HOMME"), u(s.man));
        r.setValue(u("ACT_H"), s.machine[0] ? u("DEBP") : u("DEBH"));
        r.setValue(u("TAUX_H"), s.manRate);
        r.setValue(u("VOLUME"), s.volume);
        r.setValue(u("REPORT_I"), false);
        maker.writer().post(r);
    }
}

}  // namespace lumbra::demo::detail
