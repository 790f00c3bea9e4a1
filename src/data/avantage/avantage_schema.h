#pragma once

// The AVANTAGE tables the program uses, declared once: fields (with the type and
// width a stand-in company folder is created with), index files, their tags and
// key expressions, and the order each table is opened with. The accounting
// package owns the real files; these declarations name what the program relies on.

#include <string>
#include <vector>

namespace lumbra::avantage {

struct FieldDecl {
    std::string name;
    char type = 'C';  ///< C N L D I Y T M
    int length = 0;
    int decimals = 0;
};

struct TagDecl {
    std::string name;
    std::string expression;
    std::string forExpression;  ///< empty: every record
    bool descending = false;
    bool unique = false;
};

struct IndexFileDecl {
    std::string fileName;  ///< "EPNUM.CDX"
    std::vector<TagDecl> tags;
};

struct TableDecl {
    std::string name;             ///< "EMPLOY"; file name is name + ".DBF"
    bool inRoot = false;          ///< IDENTIF.DBF lives in the AVANTAGE root
    std::vector<FieldDecl> fields;
    std::vector<IndexFileDecl> indexFiles;
    std::string defaultOrder;     ///< tag current when the program opens the table

    const FieldDecl *field(const std::string &name) const;  ///< without regard to case
    std::vector<std::string> indexFileNames() const;
    std::string fileName() const { return name + ".DBF"; }
};

/// Every table, in a stable order.
const std::vector<TableDecl> &tables();
/// A table by name, without regard to case; nullptr when not declared.
const TableDecl *table(const std::string &name);
/// The yearly cumulatives table "CUM" + two-digit year (not in tables(): one per year).
TableDecl cumulativesTable(int twoDigitYear);

/// The number of other revenues and of other deductions, the one count of the slots
/// wherever they appear: the pay rows' AUTRD1 … 20 and AUTD1 … 20, the employees' flag
/// texts EFLAGREV and EFLAGDED, the settings' POUR_REV1 … 20 and POS_VAC, AVANTAGE's
/// WREV, TREV and TDEDE families. Read their definitions with other_slots.h.
inline constexpr int kOtherCount = 20;
/// Records of REVADD holding the twenty other revenues (331 to 350) and of DEDADD
/// holding the twenty other deductions (221 to 240), in stored order.
inline constexpr int kFirstOtherRevenueRecord = 331;
inline constexpr int kFirstOtherDeductionRecord = 221;

}  // namespace lumbra::avantage
