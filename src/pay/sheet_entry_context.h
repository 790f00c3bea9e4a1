#pragma once

#include "data/record.h"
#include "data/record_rules.h"
#include "pay/board_feet.h"
#include "pay/sheet_rules.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace lumbra::pay {

/// The heading of the last sheet inserted, carried into the next one.
struct RememberedHeading {
    bool set = false;  ///< nothing is carried before the first insertion
    QVariant date;     ///< `DATE_MESU`
    QString species;   ///< `CODEARB`
    QString project;   ///< `PROJET`
    QString crew;      ///< `EQUIPE`
};

/// Where sheets are entered: what the sheet rules need beyond the row itself.
///
/// A write made through a RecordWriter whose Interaction is an entry context is a
/// sheet entry: the number is asked (or taken from an explicit answer), the heading
/// is carried from sheet to sheet, and a save prices stem and board-feet sheets
/// with the context's log rule. A writer with any other Interaction (the report to
/// inventory and pay that marks sheets reported, an import) numbers nothing by
/// itself and re-prices nothing; the rules that must hold for everyone (locks,
/// "0000") fire all the same.
///
///     pay::SheetEntryContext entry(messageBoxes);      // questions go on to it
///     entry.setLogRule(pay::LogRule::International);
///     entry.answerNextNumber("P-12");                   // or setNumberPrompt(...)
///     data::RecordWriter writer(db, entry);
///     data::Record sheet = writer.newRecord("Mesupmp");
///     ...
///     writer.post(sheet);                               // amounts and totals at Roy/Int.
///
/// The heading carried between sheets is shared by the contexts given the same
/// memory (the program shares one among its sheet screens of the three kinds).
/// The import flag is the writer's import mode, which the rules read.
class SheetEntryContext : public data::Interaction {
public:
    /// questions and messages of the rules go on to inner, which must outlive this.
    explicit SheetEntryContext(data::Interaction &inner);
    ~SheetEntryContext() override;

    /// The entry context a rule runs under; nullptr when the write is not a sheet entry.
    static SheetEntryContext *of(const data::RuleContext &context);

    // --- data::Interaction --------------------------------------------------------
    bool ask(const QString &question) override { return inner_->ask(question); }
    void inform(const QString &message) override { inner_->inform(message); }

    // --- State ------------------------------------------------------------------------
    /// Reads the divisor D from `CONSTANT` (`InitMesurage`) and sets the log rule to Roy.
    void initialise(QSqlDatabase db);
    double divisor() const { return divisor_; }
    void setDivisor(double divisor) { divisor_ = divisor; }
    LogRule logRule() const { return logRule_; }
    void setLogRule(LogRule rule) { logRule_ = rule; }

    /// The heading carried to the next sheet.
    const RememberedHeading &remembered() const { return *memory_; }
    /// Shares memory with other contexts (the screens of the three kinds).
    void shareMemory(std::shared_ptr<RememberedHeading> memory);
    std::shared_ptr<RememberedHeading> memory() const { return memory_; }
    /// Remembers sheet's date, species, project and crew.
    void rememberHeading(const data::Record &sheet);

    /// The number of the sheet being inserted, once accepted.
    const QString &enteredNumber() const { return enteredNumber_; }

    /// True while the delivery measures of the transaction screen are open: an
    /// apparent sheet is then neither numbered nor given its defaults here.
    bool deliveryMeasuresOpen() const { return deliveryMeasuresOpen_; }
    void setDeliveryMeasuresOpen(bool open) { deliveryMeasuresOpen_ = open; }

    // --- The number question ------------------------------------------------------
    /// Asks "No. de feuille" with the proposal; nullopt when cancelled.
    using NumberPrompt =
        std::function<std::optional<QString>(SheetKind kind, const QString &proposal)>;
    void setNumberPrompt(NumberPrompt prompt) { prompt_ = std::move(prompt); }
    /// The answer of the next insertion's question, given in advance (a batch, the
    /// command line, a test); used once.
    void answerNextNumber(const QString &number) { answer_ = number; }
    /// The sheet the proposal follows. Without one the context reads the last sheet
    /// entered (highest rowid) of the kind's table.
    using CurrentSheet = std::function<std::optional<data::Record>()>;
    void setCurrentSheet(CurrentSheet current) { current_ = std::move(current); }

    /// The sheet the next number follows: the current one, else the last entered.
    std::optional<data::Record> currentSheet(QSqlDatabase db, SheetKind kind) const;
    /// The number question of an insertion: the explicit answer, else the prompt with
    /// the proposal. Throws SheetInsertCancelled when cancelled, RuleRefusal when no
    /// answer can be had or the proposal cannot be made.
    QString askNumber(QSqlDatabase db, SheetKind kind);
    /// Keeps the accepted number for the new record.
    void setEnteredNumber(const QString &number) { enteredNumber_ = number; }

    // --- What the entry screen runs as boxes are left ------------------------------
    /// `ExecuteDb25`: on an apparent sheet, the rate of role (0 … 5) again when
    /// recalculateRate, then volumes, totals and amounts with this context's divisor.
    void ExecuteDb25(QSqlDatabase db, data::Record &sheet, bool recalculateRate, int role) const;
    /// Choosing a crew: the six members and activities copied from the crew's row, the
    /// six rates set to 0 then computed again; on an apparent sheet the amounts follow.
    /// False (nothing changed) when the crew does not exist.
    bool chooseCrew(QSqlDatabase db, data::Record &sheet, const QString &crew) const;
    /// Choosing a species: the sheet's crew chosen again so that rates follow the new
    /// species. A sheet without a (known) crew keeps its members and rates.
    void chooseSpecies(QSqlDatabase db, data::Record &sheet, const QString &species) const;

private:
    data::Interaction *inner_;
    double divisor_ = 1;
    LogRule logRule_ = LogRule::Roy;
    std::shared_ptr<RememberedHeading> memory_;
    QString enteredNumber_;
    bool deliveryMeasuresOpen_ = false;
    NumberPrompt prompt_;
    std::optional<QString> answer_;
    CurrentSheet current_;
};

}  // namespace lumbra::pay
