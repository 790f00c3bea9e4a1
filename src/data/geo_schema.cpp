#include "data/schema.h"
#include "data/schema_builder.h"

namespace lumbra::db {

namespace {

using build::Table;

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

// The land register's keys, as the pay database refers to them.
constexpr int kActionWidth = 4;     // owner's action number (PROJET.NO_ACT)
constexpr int kPropertyWidth = 10;  // Id_prop (PROJET.ID_PROP, Invpe.ID_PROP)
constexpr int kPlaceWidth = 10;     // municipality and cadastre codes (Taux_tr.NO_MUNICIP)
constexpr int kPrescriptionWidth = 13;  // a prescription number becomes a project number

SchemaDef makeGeomaticsSchema()
{
    SchemaDef sc;
    sc.tables.push_back(Table(s("Inf_prod"))
                            .text(s("NO_ACT"), kActionWidth)
                            .text(s("NO_PROD"), 10)
                            .text(s("NOM_PROD"), 60)
                            .text(s("ADRESSE"), 60)
                            .text(s("MUNICIP"), 40)
                            .text(s("CODE_POST"), 7)
                            .text(s("TEL_RES"), 14)
                            .text(s("TEL_BUR"), 14)
                            .text(s("Nas"), 19)
                            .text(s("Repres"), 40)  // representative, copied to AVANTAGE
                            .text(s("Liste_lot"))
                            .index(s("NO_ACT"), {s("NO_ACT")})
                            .index(s("NOM_PROD"), {s("NOM_PROD")})
                            .done());

    sc.tables.push_back(Table(s("Inf_prop"))
                            .text(s("Id_prop"), kPropertyWidth)
                            .text(s("NO_ACT"), kActionWidth)
                            .text(s("NO_PROP"), 10)
                            .text(s("Municip"), kPlaceWidth)
                            .text(s("Unite_c"), kPlaceWidth)
                            .text(s("RANG"), 20)
                            .text(s("LOT"), 20)
                            .text(s("No_presc"), kPrescriptionWidth)
                            .text(s("Plot1"), 20)
                            .text(s("Plot2"), 20)
                            .text(s("Certifie"), 1)
                            .dateTime(s("DATE_PSG"))
                            .text(s("REFERENCE"), 1)
                            .index(s("Id_prop"), {s("Id_prop")})
                            .index(s("NO_ACT"), {s("NO_ACT")})
                            .done());

    // The project screen lists a property's prescriptions with their two plots.
    sc.tables.push_back(Table(s("Inf_pres"))
                            .text(s("id_prop"), kPropertyWidth)
                            .text(s("No_presc"), kPrescriptionWidth)
                            .text(s("Plot1"), 20)
                            .text(s("Plot2"), 20)
                            .index(s("id_prop"), {s("id_prop")})
                            .index(s("No_presc"), {s("No_presc")})
                            .done());

    // Lot areas that the owner letters total: wooded, other, … per property.
    sc.tables.push_back(Table(s("List_lot"))
                            .text(s("No_act"), kActionWidth)
                            .text(s("NO_PROP"), 10)
                            .number(s("Sup_t_b"))
                            .number(s("Sup_t_a"))
                            .number(s("Sup_t_r"))
                            .number(s("Sup_t_p"))
                            .text(s("Liste_lot"))
                            .index(s("No_act"), {s("No_act"), s("NO_PROP")})
                            .done());

    sc.tables.push_back(Table(s("Municipa"))
                            .text(s("CODE_MUNIC"), kPlaceWidth)
                            .text(s("NOM_MUNIC"), 60)
                            .done());

    sc.tables.push_back(Table(s("U_cadast"))
                            .text(s("Code_cadas"), kPlaceWidth)
                            .text(s("Nom_cadas"), 60)
                            .done());

    sc.tables.push_back(Table(s("ACTION"))
                            .text(s("No_act"), kActionWidth)
                            .integer(s("Nb_act"))
                            .text(s("ANNULE"), 1)  // "O" when the shares were cancelled
                            .done());
    return sc;
}

}  // namespace

const SchemaDef &geomaticsSchema()
{
    static const SchemaDef schema = makeGeomaticsSchema();
    return schema;
}

}  // namespace lumbra::db
