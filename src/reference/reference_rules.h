#pragma once

#include "data/record.h"
#include "data/record_rules.h"

namespace lumbra::reference {

/// Registers the record rules of the reference tables, by table:
/// - `ACTIVITE` before delete: the activity's rates (`TAUX`) go first;
/// - `TAUX` new record: `CODE_ACT` := the current activity, `TYPE_ACT` := "H";
/// - `Taux_cd` new record: `CODEARB` := the current species;
/// - `Droit_c` new record: `PROJET` := the current project;
/// - `Usine` new record: `TRANS_FACT` and `USINE_FACT` := false;
/// - `Taux_tr` new record: `Camion`, `Usine` and `No_municip` from the
///   mills-and-trucks cursor (see TransportRateCursor).
/// `Ess_inv`, `EQUIPE`, `PROJET` and `Camion` have no rule of their own.
/// The rules hold in import mode as well: they are defaults and a cascade, not
/// prompts.
void registerReferenceRules(data::RecordRules &rules);

/// The rules themselves, for callers and tests that fire one directly.
namespace rules {
void deleteRatesOfActivity(data::RuleContext &context, data::Record &activity);
void newRate(data::RuleContext &context, data::Record &rate);
void newSpeciesRate(data::RuleContext &context, data::Record &rate);
void newCuttingRight(data::RuleContext &context, data::Record &right);
void newMill(data::RuleContext &context, data::Record &mill);
void newTransportRate(data::RuleContext &context, data::Record &rate);
}  // namespace rules

}  // namespace lumbra::reference
