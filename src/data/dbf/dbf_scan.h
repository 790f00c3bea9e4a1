#pragma once

// A forward pass over every record of a table, for reports, totals and filters.

#include "data/dbf/dbf_format.h"
#include "data/dbf/dbf_table.h"
#include "data/dbf/field_format.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// A listing calls the getters for every field of every record: a call each is a
// noticeable share of a scan, and the compiler will not inline getString on its own.
#if defined(__GNUC__)
#define LUMBRA_SCAN_INLINE [[gnu::always_inline]] inline
#else
#define LUMBRA_SCAN_INLINE inline
#endif

namespace lumbra::dbf {

/// Reads a table's records in large blocks, front to back, and converts a field only
/// when asked for it: a total over one numeric field parses that field alone, a filter
/// on a text field compares its bytes with no conversion. Values read exactly as with
/// DbfTable's getters (same conversions, same errors).
///
/// The scan sees the records there were when it started. The table must stay open and
/// must not be written while the scan runs; the table's position is not moved.
///
///     DbfScan scan(*table);
///     const std::string wanted = table->codec().fromUtf8("Scierie Saint-Éloi");
///     while (scan.next())
///         if (scan.rawText(nom) == wanted)
///             total += scan.getDouble(montant);
class DbfScan {
public:
    /// Starts before the first record; deleted records are skipped unless the table
    /// shows them (DbfTable::setShowDeleted).
    explicit DbfScan(const DbfTable &table);

    /// Moves to the next record (the first, on the first call); false past the last.
    bool next()
    {
        while (++recno_ <= count_) {
            if (recno_ - blockFirst_ >= blockCount_)
                loadBlock();
            record_ = block_.data() + std::size_t(recno_ - blockFirst_) * recordLength_;
            if (showDeleted_ || record_[0] != format::kRecordDeleted)
                return true;
        }
        record_ = nullptr;
        return false;
    }

    /// Number of the current record (1-based).
    std::uint32_t recno() const { return recno_; }
    /// Delete flag of the current record.
    bool deleted() const { return current()[0] == format::kRecordDeleted; }
    /// Bytes of the current record (delete flag first), valid until the next call to next().
    const std::uint8_t *recordBytes() const { return current(); }

    /// A field's bytes as stored.
    std::string_view rawField(int field) const
    {
        const FieldInfo &f = table_.fieldAt(field);
        return {reinterpret_cast<const char *>(current() + f.offset), f.length};
    }
    /// A text field's bytes in the table's code page, trailing blanks removed, not
    /// converted: compare them with CodePage::fromUtf8 of the text sought.
    std::string_view rawText(int field) const
    {
        std::string_view v = rawField(field);
        // Names and labels leave most of their field blank: drop eight blanks at a time.
        constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
        for (std::uint64_t word; v.size() >= 8; v.remove_suffix(8)) {
            std::memcpy(&word, v.data() + v.size() - 8, 8);
            if (word != kBlanks)
                break;
        }
        while (!v.empty() && (v.back() == ' ' || v.back() == '\0'))
            v.remove_suffix(1);
        return v;
    }

    /// As DbfTable::getString (UTF-8, into out, reusing its capacity).
    LUMBRA_SCAN_INLINE void getString(int field, std::string &out) const
    {
        // The common kinds of field without the table's general conversion; anything
        // unusual (a blank or bad date, a null, a binary or memo field) goes there.
        if (static_cast<unsigned>(field) < plans_.size()) {
            const Plan &plan = plans_[static_cast<std::size_t>(field)];
            const char *bytes = reinterpret_cast<const char *>(current()) + plan.offset;
            switch (plan.kind) {
            case Kind::Text:
                table_.codec_.assignUtf8(trimTrailingSpaces({bytes, plan.length}), out);
                return;
            case Kind::Date: {
                char iso[10];
                if (isoFromDbfDate(bytes, iso)) {
                    // A fixed-size copy the compiler writes inline; assign would call
                    // the library's copy for ten bytes.
                    out.resize(sizeof iso);
                    std::memcpy(out.data(), iso, sizeof iso);
                    return;
                }
                break;
            }
            case Kind::Logical:
                if (const char c = logicalLetter(bytes[0])) {
                    out.resize(1);
                    out[0] = c;
                    return;
                }
                break;
            case Kind::Number:
            case Kind::Other:
                break;
            }
        }
        getStringSlow(field, out);
    }
    std::string getString(int field) const;
    /// As DbfTable::getDouble.
    double getDouble(int field) const
    {
        // Amounts as FoxPro writes them, without the detour through the table.
        if (static_cast<unsigned>(field) < plans_.size()) {
            const Plan &plan = plans_[static_cast<std::size_t>(field)];
            double v;
            if (plan.kind == Kind::Number
                && plan.number.read(reinterpret_cast<const char *>(current()) + plan.offset, v))
                return v;
        }
        return getDoubleSlow(field);
    }
    /// As DbfTable::getBool.
    bool getBool(int field) const
    {
        if (static_cast<unsigned>(field) < plans_.size()
            && plans_[static_cast<std::size_t>(field)].kind == Kind::Logical) {
            const char c = static_cast<char>(current()[plans_[static_cast<std::size_t>(field)].offset]);
            return logicalLetter(c) == 'T';
        }
        return getBoolSlow(field);
    }
    /// As DbfTable::isNull.
    bool isNull(int field) const;

private:
    const std::uint8_t *current() const
    {
        if (record_ == nullptr)
            table_.failNoRecord();
        return record_;
    }
    void loadBlock();
    void getStringSlow(int field, std::string &out) const;
    double getDoubleSlow(int field) const;
    bool getBoolSlow(int field) const;
    // 'T' or 'F' for the letters a logical field may hold, 0 for the rest (blank, '?').
    static char logicalLetter(char c)
    {
        switch (c) {
        case 'T': case 't': case 'Y': case 'y':
            return 'T';
        case 'F': case 'f': case 'N': case 'n':
            return 'F';
        default:
            return 0;
        }
    }

    // How getString reads a field, worked out once per scan.
    enum class Kind : std::uint8_t { Other, Text, Date, Logical, Number };
    struct Plan {
        std::uint32_t offset = 0;
        std::uint16_t length = 0;
        Kind kind = Kind::Other;
        FoxProNumberReader number;  ///< for Kind::Number
    };
    std::vector<Plan> plans_;

    const DbfTable &table_;
    std::uint32_t count_ = 0;
    std::uint16_t recordLength_ = 0;
    bool showDeleted_ = false;
    std::uint32_t recno_ = 0;
    const std::uint8_t *record_ = nullptr;
    std::vector<std::uint8_t> block_;
    std::uint32_t blockFirst_ = 1;  ///< record number of the first record in block_
    std::uint32_t blockCount_ = 0;
};

}  // namespace lumbra::dbf
