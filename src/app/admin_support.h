#pragma once

// What every lumbra-admin command shares: the output streams, the exit codes,
// the refusals, and the installation opened as the program opens it.
//
// Commands are grouped by subsystem, each group in a file of its own
// (admin_<subsystem>_commands.cpp) listed once in admin_commands.cpp.

#include "app/formats.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <span>

namespace lumbra::data {
class TDataModule1;
}

namespace lumbra::admin {

/// Exit codes: done, refused or failed, usage error.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

/// Figures and rows for people and scripts; nothing else goes there. They are held
/// back until the command ends: a command that fails halfway prints none of them.
QTextStream &out();
/// Writes the held-back result lines to stdout (the command ended).
void releaseOutput();
/// Forgets the held-back result lines (the command failed).
void dropOutput();
/// French messages.
QTextStream &err();

/// The general usage: every command's synopsis, the options and the exit codes.
QString usageText();
/// Prints why (when given) and the general usage on stderr; returns kUsage.
int usageError(const QString &why = {});
/// One French line on stderr, as every refusal of the command line; returns kFailed.
/// Technical text slipped into message is replaced by French advice (and logged),
/// and each « value » longer than 60 characters is cut short.
int refuse(const QString &message);
/// message as refuse() prints it.
QString refusalLine(const QString &message);

/// The amount a command reads from text through the program's one amount reader;
/// throws UserError (French, naming `what`) when it is not an amount the field takes.
double amountArgument(const QString &text, const QString &what,
                      fmt::AmountSign sign = fmt::AmountSign::Any);

/// A file name as the user would write it.
QString shown(const QString &file);
/// Refuses what is not a regular file before anything opens it: a FIFO would block
/// the open, a directory gives library text. Empty when the file can be read.
QString notARegularFile(const QString &file);

/// Reads the installation (--config, else as the program finds it, else
/// LUMBRA_CONFIG) into the process-wide settings as the program's start does.
/// Throws UserError (French) when there is none.
void loadInstallation(const QString &configOption);
/// loadInstallation, then opens the pay and geomatics databases and the current
/// AVANTAGE company through the data module, with every record rule registered:
/// the same path the program's start takes.
data::TDataModule1 &openInstallation(const QString &configOption);

/// "NAME=VALUE" on stdout, the value as stored (numbers with "." and every stored
/// decimal).
void printValue(const QString &name, const QString &value);

struct Command {
    const char *name;
    /// Its line in the general usage ("  name ARGS   what it does"), newline ended.
    const char *synopsis;
    /// The text of "COMMAND --help".
    const char *help;
    int (*run)(const QStringList &args, const QString &configOption);
};

/// The commands of the installation, the checks and the reports.
std::span<const Command> baseCommands();
/// Measurement sheets (admin_sheet_commands.cpp).
std::span<const Command> sheetCommands();
/// Pay entry and computation (admin_pay_commands.cpp).
std::span<const Command> payCommands();
/// Report of measurement to inventory and pay (admin_report_commands.cpp).
std::span<const Command> reportCommands();
/// Pay periods, cumulatives, year closing and history (admin_period_commands.cpp).
std::span<const Command> periodCommands();
/// Transfer of the pay to AVANTAGE (admin_transfer_commands.cpp).
std::span<const Command> transferCommands();
/// Payables, receivables and repayments, master-data synchronisation
/// (admin_payable_commands.cpp).
std::span<const Command> payableCommands();
/// Bank deposit files (admin_deposit_commands.cpp).
std::span<const Command> depositCommands();
/// Deposit and cheque lists, pay statements (admin_statement_commands.cpp).
std::span<const Command> statementCommands();

}  // namespace lumbra::admin
