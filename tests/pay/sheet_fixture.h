#pragma once

#include "pay/sheet_entry_context.h"
#include "pay/sheet_rules.h"
#include "reference/reference_fixture.h"

#include <QDate>

namespace lumbra::testing {

/// A scratch pay database with the reference and sheet rules, a species rate
/// table and two crews, and an entry context whose number question is answered by
/// the test.
class SheetDb : public ReferenceDb {
protected:
    void SetUp() override
    {
        ReferenceDb::SetUp();
        pay::registerSheetRules(rules_);
        entry_ = std::make_unique<pay::SheetEntryContext>(interaction_);
        entryWriter_ = std::make_unique<data::RecordWriter>(db_, *entry_, rules_);
        insert(u("CONSTANT"), {{u("APP_CORDE"), u("N")}, {u("TIGE_PAY_V"), 0}});
        // SAB: felling and both skiddings; EPN: felling only.
        rate(u("SAB"), u("ABAT"), 12.0, 0, 0);
        rate(u("SAB"), u("DEBP"), 0, 4.0, 8.0);
        rate(u("EPN"), u("ABAT"), 13.0, 0, 0);
        crew(u("EQ01"), 0.5, 0.25);
        crew(u("EQ02"), 1.0, 1.0);
    }
    void TearDown() override
    {
        entryWriter_.reset();
        entry_.reset();
        ReferenceDb::TearDown();
    }

    /// A `Taux_cd` row; stem factors DEBARDd = 0.1, COUPEd = 0.2, CUBEd = d / 100.
    void rate(const QString &species, const QString &activity, double cut, double skidMan,
              double skidMachine)
    {
        QVariantMap row = {{u("CODEARB"), species}, {u("ACTIVITE"), activity},
                           {u("COUPE"), cut}, {u("DEBARD_H"), skidMan},
                           {u("DEBARD_M"), skidMachine}};
        for (int d = 10; d <= 96; d += 2) {
            row.insert(u("DEBARD%1").arg(d), 0.1);
            row.insert(u("COUPE%1").arg(d), 0.2);
            row.insert(u("CUBE%1").arg(d), d / 100.0);
        }
        insert(u("Taux_cd"), row);
    }

    /// A crew: skidders 1001 and 1002 on DEBP, cutters 1003 and 1004 on ABAT; the
    /// cutters share cutShare each, the skidders skidShare each.
    void crew(const QString &code, double cutShare, double skidShare)
    {
        insert(u("EQUIPE"),
               {{u("EQUIPE"), code}, {u("DEBARD_H"), u("1001")}, {u("DEBARD_M"), u("1002")},
                {u("BUCHERON1"), u("1003")}, {u("BUCHERON2"), u("1004")},
                {u("ACT_DEBH"), u("DEBP")}, {u("ACT_DEBM"), u("DEBP")},
                {u("ACT_BUC1"), u("ABAT")}, {u("ACT_BUC2"), u("ABAT")},
                {u("PART_DEBH"), skidShare}, {u("PART_DEBM"), skidShare},
                {u("PART_BUC1"), cutShare}, {u("PART_BUC2"), cutShare}});
    }

    /// A new sheet of kind numbered number through the entry context.
    data::Record newSheet(pay::SheetKind kind, const QString &number)
    {
        entry_->answerNextNumber(number);
        return entryWriter_->newRecord(pay::sheetTable(kind));
    }

    std::unique_ptr<pay::SheetEntryContext> entry_;
    std::unique_ptr<data::RecordWriter> entryWriter_;
};

}  // namespace lumbra::testing
