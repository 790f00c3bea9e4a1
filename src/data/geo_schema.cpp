/*
 * Describes the land-register database as a SchemaDef of seven tables: owners, their properties
 * and prescriptions, lot areas, the municipality and cadastre code lists, and action numbers. Each
 * table is assembled by chained build::Table calls, one column or index per call in the order
 * written, then closed with done() and appended to the schema's list. Key widths are named once
 * above, so a key keeps one width in every table. geomaticsSchema() builds the schema on its first
 * call and returns that object afterwards.
 */
#include "app/text.h"
#include "data/schema.h"
#include "data/schema_builder.h"

namespace lumbra::db {

namespace {

using build::Table;

// The land register's keys, as the pay database refers to them.
constexpr int kActionWidth = 4;     // owner's action number (PROJET.NO_ACT)
// The pay schema's PROJET.ID_PROP and Invpe.ID_PROP are also 10 wide, but there as a literal 10,
// so they do not follow a change of this constant.
constexpr int kPropertyWidth = 10;  // Id_prop (PROJET.ID_PROP, Invpe.ID_PROP)
constexpr int kPlaceWidth = 10;     // municipality and cadastre codes (Taux_tr.NO_MUNICIP)
// Equals the pay schema's kProjectWidth of 13, so a prescription number fits a project column
// unchanged.
constexpr int kPrescriptionWidth = 13;  // a prescription number becomes a project number

SchemaDef makeGeomaticsSchema()
{
    SchemaDef sc;
    // Owners are reached by action number or by name, each through its own single-column index;
    // Liste_lot is given no width.
    sc.tables.push_back(Table(u("Inf_prod"))
                            .text(u("NO_ACT"), kActionWidth)
                            .text(u("NO_PROD"), 10)
                            .text(u("NOM_PROD"), 60)
                            .text(u("ADRESSE"), 60)
                            .text(u("MUNICIP"), 40)
                            .text(u("CODE_POST"), 7)
                            .text(u("TEL_RES"), 14)
                            .text(u("TEL_BUR"), 14)
                            .text(u("Nas"), 19)
                            .text(u("Repres"), 40)  // representative, copied to AVANTAGE
                            .text(u("Liste_lot"))
                            .index(u("NO_ACT"), {u("NO_ACT")})
                            .index(u("NOM_PROD"), {u("NOM_PROD")})
                            .done());

    // Id_prop and NO_ACT each get an index, so a property is found by its own key or by its
    // owner's action number.
    sc.tables.push_back(Table(u("Inf_prop"))
                            .text(u("Id_prop"), kPropertyWidth)
                            .text(u("NO_ACT"), kActionWidth)
                            .text(u("NO_PROP"), 10)
                            .text(u("Municip"), kPlaceWidth)
                            .text(u("Unite_c"), kPlaceWidth)
                            .text(u("RANG"), 20)
                            .text(u("LOT"), 20)
                            .text(u("No_presc"), kPrescriptionWidth)
                            .text(u("Plot1"), 20)
                            .text(u("Plot2"), 20)
                            .text(u("Certifie"), 1)
                            .dateTime(u("DATE_PSG"))
                            .text(u("REFERENCE"), 1)
                            .index(u("Id_prop"), {u("Id_prop")})
                            .index(u("NO_ACT"), {u("NO_ACT")})
                            .done());

    // The project screen lists a property's prescriptions with their two plots.
    sc.tables.push_back(Table(u("Inf_pres"))
                            .text(u("id_prop"), kPropertyWidth)
                            .text(u("No_presc"), kPrescriptionWidth)
                            .text(u("Plot1"), 20)
                            .text(u("Plot2"), 20)
                            .index(u("id_prop"), {u("id_prop")})
                            .index(u("No_presc"), {u("No_presc")})
                            .done());

    // Lot areas that the owner letters total: wooded, other, … per property.
    sc.tables.push_back(Table(u("List_lot"))
                            .text(u("No_act"), kActionWidth)
                            .text(u("NO_PROP"), 10)
                            .number(u("Sup_t_b"))
                            .number(u("Sup_t_a"))
                            .number(u("Sup_t_r"))
                            .number(u("Sup_t_p"))
                            .text(u("Liste_lot"))
                            .index(u("No_act"), {u("No_act"), u("NO_PROP")})
                            .done());

    sc.tables.push_back(Table(u("Municipa"))
                            .text(u("CODE_MUNIC"), kPlaceWidth)
                            .text(u("NOM_MUNIC"), 60)
                            .done());

    sc.tables.push_back(Table(u("U_cadast"))
                            .text(u("Code_cadas"), kPlaceWidth)
                            .text(u("Nom_cadas"), 60)
                            .done());

    sc.tables.push_back(Table(u("ACTION"))
                            .text(u("No_act"), kActionWidth)
                            .integer(u("Nb_act"))
                            .text(u("ANNULE"), 1)  // "O" when the shares were cancelled
                            .done());
    return sc;
}

}  // namespace

const SchemaDef &geomaticsSchema()
{
    // Function-local static: C++ initialises it once, on the first call, even if threads call at
    // once; every later call returns a reference to that same object.
    static const SchemaDef schema = makeGeomaticsSchema();
    return schema;
}

}  // namespace lumbra::db
