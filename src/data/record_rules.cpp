/*
 * Keeps rule functions in one process-wide registry, keyed by the upper-cased table name and the
 * event, so add(), fire() and names() all ignore the table's case. add() appends, so the rules of
 * one key keep the order they were added in.
 */
#include "data/record_rules.h"

namespace lumbra::data {

namespace {

QString tableKey(const QString &table)
{
    return table.toUpper();
}
}  // namespace

RecordRules &RecordRules::global()
{
    static RecordRules registry;
    return registry;
}

void RecordRules::add(const QString &table, RecordEvent event, const QString &name,
                      RuleFunction rule)
{
    rules_[{tableKey(table), event}].push_back({name, std::move(rule)});
}

void RecordRules::fire(const QString &table, RecordEvent event, RuleContext &context,
                       Record &record) const
{
    const auto it = rules_.find({tableKey(table), event});
    if (it == rules_.end())
        return;
    // An exception thrown by a rule ends the loop, and the rules after it do not run.
    for (const Rule &rule : it->second)
        rule.function(context, record);
}

QStringList RecordRules::names(const QString &table, RecordEvent event) const
{
    QStringList out;
    const auto it = rules_.find({tableKey(table), event});
    if (it != rules_.end()) {
        for (const Rule &rule : it->second)
            out << rule.name;
    }
    return out;
}

void RecordRules::clear()
{
    rules_.clear();
}

}  // namespace lumbra::data
