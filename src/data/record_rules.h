#pragma once

// Record rules: what must hold whatever screen, import or batch operation writes
// a table of the pay database.
//
// Each subsystem keeps the rules of its tables beside its business logic and
// registers them, by table and event, from one function called where the
// program is assembled (wiring::registerAllRecordRules). Every writer — grid, entry
// screen, Kizeo import, batch operation — goes through RecordWriter, which fires
// the rules; a rule that fires from a screen but not from an import is a bug.
//
// Events, in the order RecordWriter fires them:
//   newRecord(table):  BeforeInsert → NewRecord (defaults) → AfterInsert
//   edit(record):      BeforeEdit
//   post(record):      BeforePost → INSERT or UPDATE → AfterPost
//   remove(record):    BeforeDelete → DELETE → AfterDelete
// A rule refuses the operation by throwing RuleRefusal with the French message
// the user sees; nothing is written then (post and remove run in a transaction
// with their rules, so an after-rule that refuses undoes the write too).

#include "app/errors.h"
#include "data/record.h"

#include <QSqlDatabase>
#include <QString>

#include <any>
#include <functional>
#include <map>
#include <vector>

namespace lumbra::data {

class RecordWriter;

enum class RecordEvent {
    BeforeInsert,
    NewRecord,
    AfterInsert,
    BeforeEdit,
    BeforePost,
    AfterPost,
    BeforeDelete,
    AfterDelete,
};

/// How rules talk to the user. Screens install one that shows message boxes; an
/// import runs with prompts skipped (import mode).
class Interaction {
public:
    virtual ~Interaction() = default;
    /// A "Désirez-vous …" Yes/No question; true for Yes.
    virtual bool ask(const QString &question) = 0;
    /// A plain message.
    virtual void inform(const QString &message) = 0;
};

/// What a rule may use while it runs.
struct RuleContext {
    QSqlDatabase db;
    RecordWriter &writer;
    Interaction &interaction;
    /// True while an import writes rows: rules skip their prompts and defaults.
    bool importMode = false;
    /// What the writer was given of the open company beyond its database. The data
    /// layer keeps it without knowing its type: the pay library keeps its pay context
    /// there (pay/pay_context.h reads it back). Empty when no company was opened.
    const std::any &company;
};

/// A refusal: the operation is abandoned and the message shown.
class RuleRefusal : public UserError {
public:
    using UserError::UserError;
};

using RuleFunction = std::function<void(RuleContext &, Record &)>;

/// The registry of rules, by table (without regard to case) and event.
class RecordRules {
public:
    /// The process's registry, filled once by wiring::registerAllRecordRules().
    static RecordRules &global();

    /// Adds a rule; rules of one table and event fire in the order added.
    /// `name` says what the rule is, for diagnostics.
    void add(const QString &table, RecordEvent event, const QString &name, RuleFunction rule);

    /// Fires the rules of table for event on record.
    void fire(const QString &table, RecordEvent event, RuleContext &context, Record &record) const;

    /// Names of the rules registered for table and event, in firing order.
    QStringList names(const QString &table, RecordEvent event) const;

    void clear();

private:
    struct Rule {
        QString name;
        RuleFunction function;
    };
    std::map<std::pair<QString, RecordEvent>, std::vector<Rule>> rules_;
};


}  // namespace lumbra::data
