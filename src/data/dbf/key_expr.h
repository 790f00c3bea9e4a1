#pragma once

// The xBase expressions of index keys, FOR conditions and record filters,
// compiled against a record layout and evaluated over raw record bytes.
//
// Supported: field names (a long name of a database-container table matches its
// first 10 characters; "alias." and "alias->" prefixes are ignored), character,
// numeric and logical literals, + and - (concatenation, arithmetic), * and /,
// = == <> != # < <= > >=, .AND. .OR. .NOT. !, and the functions UPPER, LOWER,
// STR, DTOS, LEFT, SUBSTR, RIGHT, ALLTRIM, LTRIM, RTRIM, TRIM, DELETED.
// Anything else is refused at compile time with a message naming it.

#include "data/dbf/record_layout.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace lumbra::dbf {

/// An expression that cannot be compiled or evaluated.
class ExprError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Type of an expression's result.
enum class ValueType { Character, Numeric, Date, DateTime, Logical };

/// Result of evaluating an expression over one record.
struct Value {
    ValueType type = ValueType::Logical;
    bool isNull = false;
    std::string text;     ///< Character: bytes in the table's code page
    double number = 0;    ///< Numeric; Date and DateTime: Julian day (with day fraction)
    bool logical = false; ///< Logical
    bool blankDate = false;  ///< Date: the field was blank
};

struct ExprNode;

/// A compiled expression.
class Expression {
public:
    /// Compiles text against the layout; throws ExprError naming what is not understood.
    static Expression compile(const std::string &text, const RecordLayout &layout);

    Expression();
    ~Expression();
    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;
    Expression(const Expression &) = delete;
    Expression &operator=(const Expression &) = delete;

    /// Evaluates over the raw bytes of a record (delete flag first, layout.recordLength bytes).
    Value evaluate(const std::uint8_t *record) const;
    /// Evaluates a logical expression (a null result counts as false).
    bool test(const std::uint8_t *record) const;

    ValueType type() const;
    /// Width of a character result (fixed, as the key length of a tag).
    std::size_t width() const;
    /// The source text.
    const std::string &text() const { return text_; }
    /// When the expression is one bare field: that field, else nullptr.
    const FieldInfo *bareField() const;
    /// True when a null in some field can make the result null.
    bool canBeNull() const;
    /// True when every text field the expression reads is binary (kept in byte order
    /// whatever the collation), and it reads at least one.
    bool readsOnlyBinaryText() const;

private:
    std::unique_ptr<ExprNode> root_;
    std::string text_;
};

/// Upper case of one byte in the table's code page (Windows-1252 letters; ASCII otherwise).
std::uint8_t upperByte(std::uint8_t b, std::uint8_t codePageByte);

/// Julian day number of a Gregorian date.
long julianDay(int year, int month, int day);
/// Gregorian date of a Julian day number.
void civilFromJulian(long jd, int &year, int &month, int &day);

}  // namespace lumbra::dbf
