#include "data/schema.h"
#include "data/schema_builder.h"

namespace lumbra::db {

namespace {

using build::Table;
using T = ColumnType;

SchemaDef makePaySchema()
{
    SchemaDef s;

    s.tables.push_back(Table(QStringLiteral("CONSTANT"))
                           .text(QStringLiteral("DATE_DEBUT"), 10)
                           .text(QStringLiteral("DATE_FIN"), 10)
                           .text(QStringLiteral("DATE_D_MEM"), 10)
                           .text(QStringLiteral("DATE_F_MEM"), 10)
                           .text(QStringLiteral("Date_e_chq"), 10)
                           .family(QStringLiteral("POUR_REV"), 1, 20, T::Number)
                           .text(QStringLiteral("POS_VAC"), 2)
                           .family(QStringLiteral("RECH_PROJ"), 1, 3, T::Text, 50)
                           .done());

    s.tables.push_back(Table(QStringLiteral("CONST_T"))
                           .family(QStringLiteral("TAUX_KM_C"), 1, 5, T::Number)
                           .number(QStringLiteral("POS_DEPL"))
                           .family(QStringLiteral("REV_TRAN"), 1, 10, T::YesNo)
                           .family(QStringLiteral("REV_HRE"), 1, 10, T::YesNo)
                           .done());

    return s;
}

}  // namespace

const SchemaDef &paySchema()
{
    static const SchemaDef schema = makePaySchema();
    return schema;
}

}  // namespace lumbra::db
