#pragma once

#include "data/record.h"
#include "data/record_rules.h"

namespace lumbra::reference {

/// Registers the record rules of the reference tables, by table:
/// - `ACTIVITE` before delete: the activity's rates (`TAUX`) go first;
/// - `TAUX` new record: `TYPE_ACT` := "H";
/// - `Usine` new record: `TRANS_FACT` and `USINE_FACT` := false.
/// The row a new detail belongs to (`CODE_ACT` of a rate, `CODEARB` of a species
/// rate, `PROJET` of a cutting right, `Usine`, `Camion` and `No_municip` of a
/// transport rate) comes with the new record from the operation that inserts it.
/// The rules hold in import mode as well: they are defaults and a cascade, not
/// prompts.
void registerReferenceRules(data::RecordRules &rules);

/// The rules themselves, for callers and tests that fire one directly.
namespace rules {
void deleteRatesOfActivity(data::RuleContext &context, data::Record &activity);
void newRate(data::RuleContext &context, data::Record &rate);
void newMill(data::RuleContext &context, data::Record &mill);
}  // namespace rules

}  // namespace lumbra::reference
