#pragma once

// Where the program is assembled: every subsystem registers its record rules and
// its report templates from here, and both programs (the window and lumbra-admin)
// call it once at start-up. The subsystems themselves never register themselves.

namespace lumbra::data {
class RecordRules;
}

namespace lumbra::wiring {

/// Registers the record rules of every subsystem into data::RecordRules::global(),
/// and the reader of the company context their writers carry (the pay context).
/// Idempotent.
void registerAllRecordRules();

/// Registers the same rules into another registry (tests that want the program's
/// whole set on their own writer).
void registerAllRecordRulesInto(data::RecordRules &rules);

/// Makes every subsystem's built-in report templates known to the report engine.
/// Idempotent.
void registerAllReportTemplates();

/// Both of the above: what a program calls before opening a company.
void assembleProgram();

}  // namespace lumbra::wiring
