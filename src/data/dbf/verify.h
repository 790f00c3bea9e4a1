#pragma once

// Consistency check of a table and its compound index file: every record keyed
// once in every tag (FOR respected), keys in order, sound pages, sane free list.

#include "data/dbf/cdx_file.h"
#include "data/dbf/verify_table.h"

#include <string>
#include <vector>

namespace lumbra::dbf {

/// What a check found. Problems are faults; notes are what could not be checked.
struct VerifyReport {
    std::vector<std::string> problems;
    std::vector<std::string> notes;
    bool ok() const { return problems.empty(); }
};

/// Checks the structure of every tag and, when records is given, its content.
VerifyReport verifyIndex(CdxFile &index, const RecordSource *records);

/// Checks the table's own header against its length (record count, record length).
VerifyReport verifyTableHeader(const DbfHeaderInfo &info);

}  // namespace lumbra::dbf
