#pragma once

// A DBF table of FoxPro 2.x or Visual FoxPro: navigation by physical record, reading and
// writing fields by name, append, edit, delete flag. Plain C++, no Qt. Layout in
// dbf_format.h.
//
// Writes keep what FoxPro keeps: header record count, last-update date (year mod 100), the
// 0x1A end marker and a file length of header + count × record length + 1. Indexes plug
// in as RecordObserver and are told of every append and change.

#include "data/dbf/code_page.h"
#include "data/dbf/device.h"
#include "data/dbf/field_format.h"
#include "data/dbf/record_layout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumbra::dbf {

class MemoFile;

/// The memo file of a table (same name, .FPT or with dbt .DBT, any case); empty when none.
std::string findMemoFile(const std::string &tablePath, bool dbt);

enum class OpenMode { ReadOnly, ReadWrite };

/// Header layout a new table gets.
enum class TableFormat {
    VisualFoxPro,  ///< type 0x30, 263-byte backlink, 4-byte binary memo pointers
    FoxPro2,       ///< type 0x03, or 0xF5 with memo fields; 10-digit memo pointers
};

/// One field of a table to create.
struct FieldSpec {
    std::string name;       ///< at most 10 letters, digits or '_', starting with a letter
    char type = 'C';        ///< C N F L D M, and with VisualFoxPro also I B Y T
    int length = 0;         ///< C 1-254, N/F 1-20; ignored (fixed) for L D I B Y T M
    int decimals = 0;       ///< N, F, B
    bool nullable = false;  ///< VisualFoxPro only; adds the hidden _NullFlags field
};

/// How a new table is made.
struct CreateOptions {
    TableFormat format = TableFormat::VisualFoxPro;
    std::uint8_t codePageByte = 0x03;  ///< 0x03 = 1252; see code_page.h
    bool structuralCdx = false;        ///< sets header flag 0x01 (the .CDX is the index layer's)
    std::uint16_t memoBlockSize = 64;  ///< block size of a new .FPT
};

/// An open table. Not thread-safe. Errors throw DbfError (file name + French message).
///
/// Record numbers are 1-based. Past the last record the table is at end of file
/// (recno() == recordCount() + 1). Deleted records are skipped by first/next/prior/last
/// unless setShowDeleted(true); goTo() reaches any record.
///
/// Field values: by name (case does not matter) or by index (fieldIndex(), faster).
///  - text: C (trailing blanks removed), N/F (as stored, trimmed), L ("T"/"F", "" blank),
///    D ("YYYY-MM-DD", "" blank), T ("YYYY-MM-DD HH:MM:SS[.mmm]"), I, B, Y ("12.3400"),
///    M (memo text); all converted from the table's code page to UTF-8.
///  - double: N F B I Y (blank = 0); C when it holds a number.
///  - int: I, and N F Y B holding a whole number.
///  - bool: L (T, t, Y, y are true).
/// Writing needs beginAppend() or beginEdit(), then post() or cancel(). A value that does
/// not fit its field (too long, too large, a character the code page lacks) throws and
/// leaves the field as it was: nothing is cut or replaced silently.
class DbfTable {
public:
    /// Opens a table file and its memo file (.FPT/.DBT next to it, any case) when present.
    static std::unique_ptr<DbfTable> open(const std::string &path,
                                          OpenMode mode = OpenMode::ReadWrite);
    /// Opens a table on devices; memo may be null (memo fields then cannot be read).
    static std::unique_ptr<DbfTable> open(std::unique_ptr<Device> table,
                                          std::unique_ptr<Device> memo = nullptr);
    /// Creates a new table file (fails when it exists), with an .FPT when a field is M.
    static std::unique_ptr<DbfTable> create(const std::string &path,
                                            const std::vector<FieldSpec> &fields,
                                            const CreateOptions &options = {});
    /// Creates a table on empty devices (memo needed only with M fields).
    static std::unique_ptr<DbfTable> create(std::unique_ptr<Device> table,
                                            std::unique_ptr<Device> memo,
                                            const std::vector<FieldSpec> &fields,
                                            const CreateOptions &options = {});

    ~DbfTable();
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    // -- Structure ----------------------------------------------------------------------
    /// Fields, record length and code-page byte, for the index layer.
    const RecordLayout &layout() const { return layout_; }
    /// Index of a field (case does not matter), or -1.
    int fieldIndex(std::string_view name) const;
    /// Header type byte (0x03, 0x30, 0x31, 0x32, 0x83, 0xF5).
    std::uint8_t tableType() const { return type_; }
    /// Header flags byte (0x01 structural CDX, 0x02 memo, 0x04 database).
    std::uint8_t tableFlags() const { return flags_; }
    /// Header length (offset of the first record), as read.
    std::uint16_t headerLength() const { return headerLength_; }
    /// Last-update date of the header (years below 80 read as 20xx, else 19xx).
    Date lastUpdate() const { return lastUpdate_; }
    /// The table's code page (code-page byte 0 read as 1252). For a code page the engine
    /// does not know (double-byte ones), text fields fail to read or write rather than
    /// being converted wrongly; this then returns 1252.
    const CodePage &codec() const { return codec_; }
    /// File name, as used in messages.
    const std::string &fileName() const;
    bool readOnly() const;

    // -- Navigation ---------------------------------------------------------------------
    /// Records in the file, deleted ones included.
    std::uint32_t recordCount() const { return count_; }
    /// Shows or hides deleted records to first/next/prior/last/skip (hidden by default).
    void setShowDeleted(bool show) { showDeleted_ = show; }
    bool showDeleted() const { return showDeleted_; }
    /// Goes to record recno (1..recordCount(), deleted or not); throws when out of range.
    void goTo(std::uint32_t recno);
    void first();
    void last();
    void next();
    void prior();
    /// Moves n visible records (negative: backwards).
    void skip(std::int64_t n);
    bool eof() const { return recno_ > count_; }
    bool bof() const { return bof_; }
    /// Current record number; recordCount() + 1 at end of file.
    std::uint32_t recno() const { return recno_; }
    /// Delete flag of the current record (of the record being edited while editing).
    bool deleted() const;
    /// Raw bytes of the current record (layout().recordLength bytes, delete flag first);
    /// while appending or editing, the bytes being built. nullptr at end of file.
    const std::uint8_t *recordBytes() const;

    // -- Reading ------------------------------------------------------------------------
    std::string getString(std::string_view name) const;
    std::string getString(int field) const;
    /// Same, into out (reuses its capacity: no allocation on a scan).
    void getString(int field, std::string &out) const;
    double getDouble(std::string_view name) const;
    double getDouble(int field) const;
    std::int64_t getInt(std::string_view name) const;
    std::int64_t getInt(int field) const;
    bool getBool(std::string_view name) const;
    bool getBool(int field) const;
    /// True when the field's bit is set in _NullFlags.
    bool isNull(std::string_view name) const;
    bool isNull(int field) const;
    /// The field's bytes as stored.
    std::string_view rawField(int field) const
    {
        const FieldInfo &f = fieldAt(field);
        const std::uint8_t *rec = currentRecord();
        if (rec == nullptr)
            failNoRecord();
        return {reinterpret_cast<const char *>(rec + f.offset), f.length};
    }

    // -- Writing ------------------------------------------------------------------------
    enum class State { Browse, Edit, Append };
    State state() const { return state_; }
    /// Starts a new record with every field at its empty value.
    void beginAppend();
    /// Starts changing the current record (re-read from the file).
    void beginEdit();
    /// Writes the record, the header and the end marker, then tells the observers.
    void post();
    /// Drops the pending append or edit.
    void cancel();

    void setString(std::string_view name, std::string_view value);
    void setString(int field, std::string_view value);
    void setDouble(std::string_view name, double value);
    void setDouble(int field, double value);
    void setInt(std::string_view name, std::int64_t value);
    void setInt(int field, std::int64_t value);
    void setBool(std::string_view name, bool value);
    void setBool(int field, bool value);
    /// Sets a nullable field to null (blanks its bytes and sets its _NullFlags bit).
    void setNull(std::string_view name);
    /// Sets or clears the delete flag: of the record being built while editing, else of
    /// the current record at once (written and told to the observers).
    void setDeleted(bool deleted);

    /// Writes the files out to disk and flushes the observers.
    void flush();
    /// Learns the record count again from the header, and with dropWindow forgets the
    /// records read ahead, so that what another program wrote since is seen. Does
    /// nothing while a record is being written.
    void refresh(bool dropWindow = true);
    /// Cancels a pending change, flushes and closes; later calls fail.
    void close();

    // -- Observers (the index layer) ----------------------------------------------------
    void addObserver(RecordObserver *observer);
    void removeObserver(RecordObserver *observer);

private:
    friend class DbfScan;
    DbfTable() = default;
    // Field conversions on a record's bytes (field index already checked); the getters
    // and DbfScan share them so both read a value the same way.
    bool fieldIsNull(int field, const std::uint8_t *rec) const;
    void fieldString(int field, const std::uint8_t *rec, std::string &out) const;
    double fieldDouble(int field, const std::uint8_t *rec) const;
    bool fieldBool(int field, const std::uint8_t *rec) const;
    void readStructure();
    void createStructure(const std::vector<FieldSpec> &fields, const CreateOptions &options);

    [[noreturn]] void fail(const std::string &problem) const;
    [[noreturn]] void failField(int field, const std::string &problem) const;
    int requireField(std::string_view name) const;
    const FieldInfo &fieldAt(int field) const
    {
        if (field < 0 || static_cast<std::size_t>(field) >= layout_.fields.size())
            failFieldIndex(field);
        return layout_.fields[static_cast<std::size_t>(field)];
    }
    [[noreturn]] void failFieldIndex(int field) const;
    void requireOpen() const;
    void requireWritable() const;
    void requireBrowse() const;
    std::uint8_t *editableField(int field);
    void clearNullBit(int field);

    /// The current record, from the read window when it holds it (the scan's hot path).
    const std::uint8_t *currentRecord() const
    {
        if (state_ == State::Browse && cacheFirst_ != 0 && recno_ >= cacheFirst_
            && recno_ - cacheFirst_ < cacheCount_)
            return cache_.data() + std::size_t(recno_ - cacheFirst_) * layout_.recordLength;
        return currentRecordSlow();
    }
    const std::uint8_t *currentRecordSlow() const;
    [[noreturn]] void failNoRecord() const;
    const std::uint8_t *loadRecord(std::uint32_t recno) const;
    bool visible(std::uint32_t recno) const;
    std::uint32_t firstVisibleFrom(std::uint32_t recno) const;
    std::uint32_t lastVisibleFrom(std::uint32_t recno) const;
    void invalidateCache() const;

    void refreshCount();
    void checkFileLength(std::uint64_t fileSize) const;
    void writeHeaderCountAndDate();
    void writeRecord(std::uint32_t recno, const std::uint8_t *bytes);
    void ensureEndMarker(bool truncateTail);
    std::string memoText(int field, const std::uint8_t *record) const;
    std::uint32_t memoBlock(int field, const std::uint8_t *record) const;

    std::unique_ptr<Device> device_;
    std::unique_ptr<MemoFile> memo_;
    bool closed_ = false;

    // Header, as read.
    std::uint8_t type_ = 0;
    std::uint8_t flags_ = 0;
    std::uint16_t headerLength_ = 0;
    Date lastUpdate_;
    RecordLayout layout_;
    CodePage codec_ = CodePage::fromHeaderByte(0);
    bool codecKnown_ = true;  ///< false: the header names a code page we cannot convert
    void requireCodec(int field) const;
    std::unordered_map<std::string, int> byName_;  ///< upper-case name → index

    // Position.
    std::uint32_t count_ = 0;
    std::uint32_t recno_ = 1;
    bool bof_ = true;
    bool showDeleted_ = false;

    // A window of records read in one go.
    mutable std::vector<std::uint8_t> cache_;
    mutable std::uint32_t cacheFirst_ = 0;  ///< recno of the first cached record (0: none)
    mutable std::uint32_t cacheCount_ = 0;

    // Pending change.
    State state_ = State::Browse;
    std::vector<std::uint8_t> editBuffer_;
    std::vector<std::uint8_t> originalRecord_;
    std::vector<std::uint8_t> emptyRecord_;

    std::vector<RecordObserver *> observers_;
};

}  // namespace lumbra::dbf
