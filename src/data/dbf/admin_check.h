#pragma once

#include "data/dbf/cdx_collation.h"
#include "data/dbf/cdx_file.h"
#include "data/dbf/verify_table.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace lumbra::dbf {

/// Checks a table and the compound index files beside it (same name with .CDX,
/// any case): prints each problem found on out, in French, and returns 0 when
/// none, 1 when some, 2 when the table cannot be read. Used by
/// "lumbra-admin dbf-check PATH". When indexFiles is not empty, those index
/// files are checked instead (tables whose tags live in separate .CDX files).
int runDbfCheck(const std::string &dbfPath, std::ostream &out,
                const std::vector<std::string> &indexFiles = {});

/// The check of runDbfCheck on a table already read: openIndex gives the device of
/// each index file named (and may throw DbfError, counted as a problem). The table's
/// name is the one printed.
int checkTable(const DbfImage &table, const std::string &tableName,
               const std::vector<std::string> &indexFiles, std::ostream &out,
               const std::function<std::unique_ptr<Device>(const std::string &)> &openIndex);

/// One index file to build again: where it lies and the tags it must hold.
struct IndexRebuild {
    std::string path;
    std::vector<CdxTagSpec> tags;
};

/// Builds each index file again from the table's records, with the given tags
/// (text keys in collation, binary ones in byte order). A file already there is
/// kept aside first as "<file>.endommage-YYYYMMDD-HHMMSS"; the new one is complete
/// on disk before it takes the file's name. Then checks the table as runDbfCheck
/// and returns its result (2 when the table itself cannot be read).
int repairIndexes(const std::string &dbfPath, const std::vector<IndexRebuild> &files,
                  Collation collation, std::ostream &out);

/// "lumbra-admin dbf-check --repair PATH" for a table nobody declared: its
/// structural index is built again with the tags (expressions, options, order)
/// the damaged file names.
int runDbfRepair(const std::string &dbfPath, std::ostream &out);

}  // namespace lumbra::dbf
