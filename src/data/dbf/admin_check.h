#pragma once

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

}  // namespace lumbra::dbf
