#pragma once

#include "data/avantage/avantage_schema.h"

#include <QString>

namespace lumbra::avantage {

/// Creates, when missing, the declared table with empty index files holding its
/// tags, in folder. Used for stand-in company folders (demo, tests); the program
/// never creates a table of a real AVANTAGE company.
void createStandInTable(const QString &folder, const TableDecl &decl);

/// Creates a stand-in AVANTAGE company when missing: IDENTIF.DBF in root with the
/// company's record, and the folder root/AVA + code with every declared table and
/// index file (empty). Existing files are left untouched.
void createStandInCompany(const QString &root, const QString &code, const QString &name);

}  // namespace lumbra::avantage
