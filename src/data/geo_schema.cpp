#include "data/schema.h"
#include "data/schema_builder.h"

namespace lumbra::db {

namespace {

using build::Table;

SchemaDef makeGeomaticsSchema()
{
    SchemaDef s;
    s.tables.push_back(Table(QStringLiteral("Municipa"))
                           .text(QStringLiteral("CODE_MUNIC"), 10)
                           .text(QStringLiteral("NOM_MUNIC"), 60)
                           .done());
    return s;
}

}  // namespace

const SchemaDef &geomaticsSchema()
{
    static const SchemaDef schema = makeGeomaticsSchema();
    return schema;
}

}  // namespace lumbra::db
