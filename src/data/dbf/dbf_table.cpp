/*
 * Reads and writes FoxPro and Visual FoxPro tables through a Device. open and create turn the
 * header into a RecordLayout, an empty-record template and a name index. Navigation moves recno_
 * across a cached window of consecutive records, and the getters convert a field's bytes from the
 * current record. The setters work only between beginEdit or beginAppend and post or cancel: they
 * write into editBuffer_, and post writes the record to disk, rereads and updates the header
 * count, and then notifies the observers. Navigation requires Browse state. The count on disk is
 * reread before edits and appends so that records added by another program are not overwritten.
 */
#include "data/dbf/dbf_table.h"

#include "data/dbf/byte_order.h"
#include "data/dbf/dbf_error.h"
#include "data/dbf/dbf_format.h"
#include "data/dbf/memo_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

namespace lumbra::dbf {

namespace fmt = format;

namespace {

// Records read from the file in one go while scanning.
constexpr std::size_t kCacheBytes = 128 * 1024;

using bytes::le16;
using bytes::le32;
using bytes::putLe16;
using bytes::putLe32;

// VFP Integer fields and both halves of a DateTime are stored as signed 32-bit little-endian
// values.
std::int32_t readInt32(const std::uint8_t *p)
{
    return static_cast<std::int32_t>(le32(p));
}

std::int64_t readInt64(const std::uint8_t *p)
{
    return static_cast<std::int64_t>(bytes::le64(p));
}

void putInt64(std::uint8_t *p, std::int64_t value)
{
    bytes::putLe64(p, static_cast<std::uint64_t>(value));
}

// The eight stored bytes, read little-endian, become the bit pattern of the double through memcpy
// rather than a pointer cast.
double readDouble(const std::uint8_t *p)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(readInt64(p));
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void putDouble(std::uint8_t *p, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putInt64(p, static_cast<std::int64_t>(bits));
}

// Upper-cases ASCII letters only; every other byte, including UTF-8 and code-page bytes, is left
// as it is.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string hexByte(std::uint8_t b)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

// Trims spaces only; tabs and NUL bytes stay.
std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s)
{
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

bool isKnownTableType(std::uint8_t t)
{
    return t == fmt::kTypeFoxBase || fmt::isVfpType(t) || t == fmt::kTypeDbase3Memo
           || t == fmt::kTypeFoxProMemo;
}

// strchr also finds the string's terminating NUL, so a zero type byte has to be ruled out
// separately.
bool isKnownFieldType(char t)
{
    return std::strchr("CNFLDIBYTMGVQWP0", t) != nullptr && t != '\0';
}

// The types whose field holds a memo block number, stored either as 4 binary bytes or as 10
// characters of digits.
bool isMemoType(char t)
{
    return t == 'M' || t == 'G' || t == 'P' || t == 'W';
}

// Today as (years since 2000 mod 100, month, day), what VFP writes at offset 1.
void today(std::uint8_t out[3], Date &date)
{
    // The full date goes to date and the three header bytes to out: 5 March 2024 gives 24, 3, 5.
    // localtime_r is the POSIX function.
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    date = Date {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    out[0] = static_cast<std::uint8_t>((tm.tm_year + 1900) % 100);
    out[1] = static_cast<std::uint8_t>(tm.tm_mon + 1);
    out[2] = static_cast<std::uint8_t>(tm.tm_mday);
}

}  // namespace

// Looks for <stem>.DBT or <stem>.FPT in the table's directory, comparing names in upper case, so a
// memo file whose name differs only in case is still found. If the directory cannot be read, the
// error code ends the loop, and the result is empty just as when nothing matches; the table is
// then opened with no memo device.
std::string findMemoFile(const std::string &tablePath, bool dbt)
{
    namespace fs = std::filesystem;
    const fs::path path(tablePath);
    const std::string wanted = upper(path.stem().string() + (dbt ? ".DBT" : ".FPT"));
    std::error_code ec;
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        if (upper(entry.path().filename().string()) == wanted && entry.is_regular_file(ec))
            return entry.path().string();
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Opening and creating

std::unique_ptr<DbfTable> DbfTable::open(const std::string &path, OpenMode mode)
{
    // The memo file is opened in the same mode as the table.
    const auto devMode = mode == OpenMode::ReadOnly ? FileDevice::Mode::ReadOnly
                                                    : FileDevice::Mode::ReadWrite;
    auto table = std::make_unique<FileDevice>(path, devMode);
    std::uint8_t type = 0;
    // Only the type byte is read here, to choose between .DBT (dBase III with memo) and .FPT.
    // readStructure checks the whole header later.
    table->read(0, &type, 1);
    std::unique_ptr<Device> memo;
    const std::string memoPath = findMemoFile(path, type == fmt::kTypeDbase3Memo);
    if (!memoPath.empty())
        memo = std::make_unique<FileDevice>(memoPath, devMode);
    return open(std::move(table), std::move(memo));
}

std::unique_ptr<DbfTable> DbfTable::open(std::unique_ptr<Device> table,
                                         std::unique_ptr<Device> memo)
{
    // The structure is read first because the memo kind depends on type_. first() then moves to
    // the first visible record, or past the end when there is none.
    std::unique_ptr<DbfTable> t(new DbfTable);
    t->device_ = std::move(table);
    t->readStructure();
    if (memo) {
        const auto kind = t->type_ == fmt::kTypeDbase3Memo ? MemoFile::Kind::Dbt
                                                           : MemoFile::Kind::Fpt;
        t->memo_ = std::make_unique<MemoFile>(std::move(memo), kind);
    }
    t->first();
    return t;
}

std::unique_ptr<DbfTable> DbfTable::create(const std::string &path,
                                           const std::vector<FieldSpec> &fields,
                                           const CreateOptions &options)
{
    // Only 'M' specs ask for a memo file; createStructure rejects every other memo type.
    const bool hasMemo = std::any_of(fields.begin(), fields.end(),
                                     [](const FieldSpec &f) { return f.type == 'M'; });
    auto table = std::make_unique<FileDevice>(path, FileDevice::Mode::CreateNew);
    std::unique_ptr<Device> memo;
    if (hasMemo) {
        std::filesystem::path memoPath(path);
        const std::string ext = memoPath.extension().string();
        // The memo extension follows the case of the first letter of the table's extension:
        // "data.dbf" gives "data.fpt" and "DATA.DBF" gives "DATA.FPT".
        const bool lowerExt = !ext.empty() && ext[1] >= 'a' && ext[1] <= 'z';
        memoPath.replace_extension(lowerExt ? ".fpt" : ".FPT");
        try {
            memo = std::make_unique<FileDevice>(memoPath.string(), FileDevice::Mode::CreateNew);
        } catch (...) {
            std::filesystem::remove(path);
            throw;
        }
    }
    // If writing the structure or the memo header fails, both new files are removed. Their error
    // codes are ignored, so the exception that is rethrown is the original one.
    try {
        return create(std::move(table), std::move(memo), fields, options);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (hasMemo) {
            std::filesystem::path memoPath(path);
            const std::string ext = memoPath.extension().string();
            const bool lowerExt = !ext.empty() && ext[1] >= 'a' && ext[1] <= 'z';
            std::filesystem::remove(memoPath.replace_extension(lowerExt ? ".fpt" : ".FPT"), ec);
        }
        throw;
    }
}

std::unique_ptr<DbfTable> DbfTable::create(std::unique_ptr<Device> table,
                                           std::unique_ptr<Device> memo,
                                           const std::vector<FieldSpec> &fields,
                                           const CreateOptions &options)
{
    std::unique_ptr<DbfTable> t(new DbfTable);
    // The device is attached before any check, because fail() takes the file name from it.
    t->device_ = std::move(table);
    const bool hasMemo = std::any_of(fields.begin(), fields.end(),
                                     [](const FieldSpec &f) { return f.type == 'M'; });
    if (hasMemo && !memo)
        t->fail("un champ mémo demande un fichier mémo");
    // The table header is written before the memo header. A zero block size is therefore rejected
    // after the table file exists; the path-based create then deletes that file.
    t->createStructure(fields, options);
    if (hasMemo) {
        if (options.memoBlockSize == 0)
            t->fail("taille de bloc mémo nulle");
        MemoFile::createFpt(*memo, options.memoBlockSize);
        t->memo_ = std::make_unique<MemoFile>(std::move(memo), MemoFile::Kind::Fpt);
    }
    // The header is read back through readStructure, so a new table is set up by the same code as
    // an opened one.
    t->readStructure();
    t->first();
    return t;
}

void DbfTable::createStructure(const std::vector<FieldSpec> &specs, const CreateOptions &options)
{
    const bool vfp = options.format == TableFormat::VisualFoxPro;
    if (specs.empty())
        fail("une table demande au moins un champ");
    if (!CodePage::isSupported(options.codePageByte))
        fail("page de code inconnue (octet " + hexByte(options.codePageByte) + ")");

    // The descriptor as it will be written: name upper-cased, length and decimals fixed for each
    // type, flags set.
    struct Out {
        std::string name;
        char type;
        int length;
        int decimals;
        std::uint8_t flags;
    };
    std::vector<Out> out;
    int nullable = 0;
    bool hasMemo = false;
    for (const FieldSpec &s : specs) {
        const std::string name = upper(s.name);
        // The error names the field as the caller spelled it, not in upper case.
        const auto bad = [&](const std::string &why) {
            fail("champ « " + s.name + " » : " + why);
        };
        // Checked after upper-casing: 1 to 10 characters, a letter first, then only letters,
        // digits and underscores. Duplicates are also compared in upper case, so "Nom" and "NOM"
        // clash.
        if (name.empty() || name.size() > fmt::kMaxNameLength)
            bad("le nom doit avoir de 1 à 10 caractères");
        if (!(name[0] >= 'A' && name[0] <= 'Z'))
            bad("le nom doit commencer par une lettre");
        for (char c : name)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                bad("le nom ne peut contenir que des lettres, des chiffres et « _ »");
        for (const Out &o : out)
            if (o.name == name)
                bad("nom en double");
        Out o {name, s.type, s.length, s.decimals, 0};
        switch (s.type) {
        case 'C':
            if (s.length < 1 || s.length > 254)
                bad("longueur de 1 à 254 attendue");
            o.decimals = 0;
            break;
        case 'N':
        case 'F':
            if (s.length < 1 || s.length > 20)
                bad("longueur de 1 à 20 attendue");
            // Decimals must leave room for the point and at least one digit before it: a length of
            // 5 allows at most 3 decimals.
            if (s.decimals < 0 || (s.decimals > 0 && s.decimals > s.length - 2))
                bad("trop de décimales pour la longueur");
            break;
        case 'L':
            o.length = 1;
            o.decimals = 0;
            break;
        case 'D':
            o.length = 8;
            o.decimals = 0;
            break;
        case 'M':
            // A memo field holds a block number: 4 binary bytes in VFP, 10 characters of digits
            // otherwise.
            o.length = vfp ? 4 : 10;
            o.decimals = 0;
            hasMemo = true;
            break;
        case 'I':
        case 'B':
        case 'Y':
        case 'T':
            if (!vfp)
                bad("type réservé aux tables Visual FoxPro");
            o.length = s.type == 'I' ? 4 : 8;
            o.decimals = s.type == 'Y' ? 4 : (s.type == 'B' ? s.decimals : 0);
            if (o.decimals < 0 || o.decimals > 18)
                bad("décimales invalides");
            o.flags |= fmt::kFieldFlagBinary;
            break;
        default:
            bad(std::string("type « ") + s.type + " » non pris en charge à la création");
        }
        // Each nullable field gets one bit of the hidden _NullFlags field, which is added after
        // all the others.
        if (s.nullable) {
            if (!vfp)
                bad("les valeurs nulles demandent une table Visual FoxPro");
            o.flags |= fmt::kFieldFlagNullable;
            ++nullable;
        }
        out.push_back(o);
    }
    // One bit per nullable field, rounded up to whole bytes: 9 nullable fields need (9 + 7) / 8 =
    // 2 bytes.
    if (nullable > 0)
        out.push_back({fmt::kNullFlagsName, fmt::kNullFlagsType, (nullable + 7) / 8, 0,
                       std::uint8_t(fmt::kFieldFlagSystem | fmt::kFieldFlagBinary)});

    // 32 fixed bytes, 32 per descriptor, the terminator, and in VFP the backlink: 3 fields in VFP
    // give 32 + 96 + 1 + 263 = 392. The record length starts at 1 for the delete flag. Both values
    // must fit their 16-bit header slots.
    const std::size_t headerLength = fmt::kHeaderSize + fmt::kDescriptorSize * out.size() + 1
                                     + (vfp ? fmt::kBacklinkSize : 0);
    std::size_t recordLength = 1;
    for (const Out &o : out)
        recordLength += static_cast<std::size_t>(o.length);
    if (headerLength > 0xFFFF || recordLength > 0xFFFF)
        fail("trop de champs");

    // One extra byte past the header holds the end-of-file marker.
    std::vector<std::uint8_t> h(headerLength + 1, 0);
    // Every VFP table gets type 0x30, with or without a memo; older tables show a memo through the
    // type byte, which is why kFlagMemo is set only for VFP.
    h[0] = vfp ? fmt::kTypeVfp : (hasMemo ? fmt::kTypeFoxProMemo : fmt::kTypeFoxBase);
    Date date;
    today(&h[1], date);
    putLe32(&h[4], 0);
    putLe16(&h[8], static_cast<std::uint16_t>(headerLength));
    putLe16(&h[10], static_cast<std::uint16_t>(recordLength));
    h[28] = static_cast<std::uint8_t>((options.structuralCdx ? fmt::kFlagStructuralCdx : 0)
                                      | (vfp && hasMemo ? fmt::kFlagMemo : 0));
    h[29] = options.codePageByte;
    std::size_t pos = fmt::kHeaderSize;
    // Offsets start at 1, after the delete flag, and are written into each descriptor.
    std::uint32_t offset = 1;
    for (const Out &o : out) {
        std::uint8_t *d = &h[pos];
        // The zero-filled vector supplies the NUL padding after the name.
        std::memcpy(d, o.name.data(), o.name.size());
        d[11] = static_cast<std::uint8_t>(o.type);
        putLe32(d + 12, offset);
        d[16] = static_cast<std::uint8_t>(o.length);
        d[17] = static_cast<std::uint8_t>(o.decimals);
        d[18] = o.flags;
        offset += static_cast<std::uint32_t>(o.length);
        pos += fmt::kDescriptorSize;
    }
    h[pos] = fmt::kHeaderTerminator;
    h[headerLength] = fmt::kEndOfFile;  // no records yet
    // Truncating first means a reused device holds only the new header.
    device_->truncate(0);
    device_->write(0, h.data(), h.size());
}

void DbfTable::readStructure()
{
    const std::uint64_t fileSize = device_->size();
    if (fileSize < fmt::kHeaderSize)
        fail("en-tête tronqué : " + std::to_string(fileSize) + " octets, 32 au moins attendus");
    std::uint8_t h[fmt::kHeaderSize];
    device_->readExact(0, h, sizeof h);
    type_ = h[0];
    if (!isKnownTableType(type_))
        fail("ce n'est pas une table FoxPro (type " + hexByte(type_) + ")");
    // VFP writes the year mod 100, others year - 1900 (119 for 2019).
    const int yy = h[1];
    // A year byte of 80 or more is read as 1900 + yy, anything lower as 2000 + yy: 119 gives 2019,
    // 95 gives 1995, 24 gives 2024.
    lastUpdate_ = Date {yy >= 100 || yy >= 80 ? 1900 + yy : 2000 + yy, h[2], h[3]};
    count_ = le32(h + 4);
    headerLength_ = le16(h + 8);
    layout_ = RecordLayout {};
    layout_.recordLength = le16(h + 10);
    flags_ = h[28];
    layout_.codePageByte = h[29];
    // An unknown code-page byte does not stop the table from opening: codec_ falls back to 1252
    // and codecKnown_ is false. Reading or writing translated text then fails through
    // requireCodec, while binary, numeric and date fields stay usable.
    codecKnown_ = CodePage::isSupported(h[29]);
    codec_ = CodePage::fromHeaderByte(codecKnown_ ? h[29] : 0);

    // The header must hold at least the 32 fixed bytes and the terminator, and a record at least
    // the delete flag and one data byte.
    if (headerLength_ < fmt::kHeaderSize + 1)
        fail("longueur d'en-tête invalide (" + std::to_string(headerLength_) + ")");
    if (headerLength_ > fileSize)
        fail("en-tête tronqué : l'en-tête annonce " + std::to_string(headerLength_)
             + " octets, le fichier en a " + std::to_string(fileSize));
    if (layout_.recordLength < 2)
        fail("longueur de fiche invalide (" + std::to_string(layout_.recordLength) + ")");

    std::vector<std::uint8_t> header(headerLength_);
    device_->readExact(0, header.data(), header.size());
    const std::uint8_t *const end = header.data() + header.size();

    // running is the offset just after the previous field. It is used when a descriptor stores
    // offset 0: two such fields of lengths 10 and 5 are placed at offsets 1 and 11.
    std::uint32_t running = 1;
    const std::uint8_t *d = header.data() + fmt::kHeaderSize;
    for (;;) {
        if (d >= end)
            fail("fin des descripteurs de champ (0x0D) absente de l'en-tête");
        if (*d == fmt::kHeaderTerminator)
            break;
        if (end - d < fmt::kDescriptorSize)
            fail("descripteur de champ au-delà de la fin de l'en-tête");
        FieldInfo f;
        // The name ends at the first NUL in its 11 bytes, or uses all 11 bytes when there is none.
        const auto *nameEnd = static_cast<const std::uint8_t *>(std::memchr(d, 0, 11));
        f.name.assign(reinterpret_cast<const char *>(d),
                      static_cast<std::size_t>((nameEnd != nullptr ? nameEnd : d + 11) - d));
        f.type = static_cast<char>(d[11]);
        f.length = d[16];
        f.decimals = d[17];
        f.flags = d[18];
        const std::string label = "champ " + std::to_string(layout_.fields.size() + 1) + " « "
                                  + f.name + " »";
        if (f.name.empty())
            fail("champ " + std::to_string(layout_.fields.size() + 1) + " sans nom");
        if (!isKnownFieldType(f.type))
            fail(label + " : type inconnu (" + hexByte(d[11]) + ")");
        if (f.length == 0)
            fail(label + " : longueur nulle");
        // Binary types are read at a fixed width: a different length is damage.
        int fixed = 0;
        switch (f.type) {
        case 'I': fixed = 4; break;
        case 'B': case 'Y': case 'T': case 'D': fixed = 8; break;
        default: break;
        }
        // A date field of 6 bytes, for example, is rejected here rather than misread later.
        if (fixed != 0 && f.length != fixed)
            fail(label + " : longueur " + std::to_string(f.length) + " au lieu de "
                 + std::to_string(fixed));
        if (isMemoType(f.type) && f.length != 4 && f.length != 10)
            fail(label + " : longueur de champ mémo invalide");
        const std::uint32_t stored = le32(d + 12);
        f.offset = stored != 0 ? stored : running;
        // Added in 64 bits, so a huge stored offset cannot wrap around and pass the check.
        if (std::uint64_t(f.offset) + f.length > layout_.recordLength)
            fail(label + " : dépasse la longueur de fiche ("
                 + std::to_string(layout_.recordLength) + " octets)");
        running = f.offset + f.length;
        if (f.type == fmt::kNullFlagsType)
            layout_.nullFlagsField = static_cast<int>(layout_.fields.size());
        layout_.fields.push_back(std::move(f));
        d += fmt::kDescriptorSize;
    }
    if (layout_.fields.empty())
        fail("aucun champ dans l'en-tête");

    // One _NullFlags bit per nullable field, in field order.
    int bit = 0;
    // Bits are given to the nullable fields in field order. If the table has no _NullFlags field,
    // its nullable fields keep nullBit -1 and always read as not null.
    for (FieldInfo &f : layout_.fields)
        if (f.type != fmt::kNullFlagsType && (f.flags & fmt::kFieldFlagNullable) != 0)
            f.nullBit = layout_.nullFlagsField >= 0 ? bit++ : -1;
    // Nine nullable fields need a _NullFlags field of at least 2 bytes.
    if (layout_.nullFlagsField >= 0 && bit > layout_.fields[layout_.nullFlagsField].length * 8)
        fail("champ _NullFlags trop court pour les champs nullables");

    byName_.clear();
    // Keys are upper-case names; emplace keeps the first field when two share a name.
    for (std::size_t i = 0; i < layout_.fields.size(); ++i)
        byName_.emplace(upper(layout_.fields[i].name), static_cast<int>(i));

    // Runs only now, because it needs both the record length and the count.
    checkFileLength(fileSize);

    // Template for appends and for setNull: spaces for fields stored as text, zeros for binary
    // fields (I, B, Y, T, _NullFlags and 4-byte memo pointers).
    emptyRecord_.assign(layout_.recordLength, ' ');
    for (const FieldInfo &f : layout_.fields) {
        const bool binary = f.type == 'I' || f.type == 'B' || f.type == 'Y' || f.type == 'T'
                            || f.type == fmt::kNullFlagsType
                            || (isMemoType(f.type) && f.length == 4);
        if (binary)
            std::fill_n(emptyRecord_.begin() + f.offset, f.length, std::uint8_t(0));
    }
    invalidateCache();
}

void DbfTable::checkFileLength(std::uint64_t fileSize) const
{
    // Fails only when records are missing. Extra bytes after the last record, such as the end
    // marker or another program's append in progress, are allowed. With a 392-byte header and 100
    // records of 50 bytes, 5392 bytes are needed; a 5000-byte file reports (5000 - 392) / 50 = 92
    // whole records.
    const std::uint64_t need = headerLength_ + std::uint64_t(count_) * layout_.recordLength;
    if (need > fileSize) {
        const std::uint64_t whole = (fileSize - headerLength_) / layout_.recordLength;
        fail("fichier tronqué : l'en-tête annonce " + std::to_string(count_)
             + " fiches, le fichier n'en contient que " + std::to_string(whole));
    }
}

DbfTable::~DbfTable()
{
    try {
        // close() does nothing on a table that is already closed, so an explicit close followed by
        // destruction flushes only once.
        close();
    } catch (...) {
        // A destructor cannot report; close() explicitly to see write errors.
    }
}

const std::string &DbfTable::fileName() const
{
    static const std::string closed = "<table fermée>";
    // close() resets device_, so errors raised after that name the table as closed.
    return device_ ? device_->name() : closed;
}

bool DbfTable::readOnly() const
{
    // A table with no device counts as read-only.
    return !device_ || device_->readOnly();
}

void DbfTable::fail(const std::string &problem) const
{
    throw DbfError(fileName(), problem);
}

void DbfTable::failField(int field, const std::string &problem) const
{
    fail("champ « " + layout_.fields[static_cast<std::size_t>(field)].name + " » : " + problem);
}

void DbfTable::requireOpen() const
{
    if (closed_)
        fail("table fermée");
}

void DbfTable::requireWritable() const
{
    requireOpen();
    if (device_->readOnly())
        fail("table ouverte en lecture seule");
}

void DbfTable::requireBrowse() const
{
    requireOpen();
    if (state_ != State::Browse)
        fail("une modification est en cours : l'enregistrer ou l'annuler d'abord");
}

int DbfTable::fieldIndex(std::string_view name) const
{
    char buf[16];
    // Names of 16 characters or more return -1 without a lookup; stored names are at most 11
    // bytes.
    if (name.size() < sizeof buf) {
        // No allocation for the usual short names.
        for (std::size_t i = 0; i < name.size(); ++i)
            buf[i] = (name[i] >= 'a' && name[i] <= 'z') ? char(name[i] - 'a' + 'A') : name[i];
        const auto it = byName_.find(std::string(buf, name.size()));
        return it == byName_.end() ? -1 : it->second;
    }
    return -1;
}

int DbfTable::requireField(std::string_view name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        fail("champ « " + std::string(name) + " » inconnu");
    return i;
}

void DbfTable::requireCodec(int field) const
{
    if (!codecKnown_)
        failField(field, "page de code de la table inconnue (octet "
                             + hexByte(layout_.codePageByte) + ") : texte illisible");
}

void DbfTable::failFieldIndex(int field) const
{
    fail("numéro de champ " + std::to_string(field) + " hors limites");
}

void DbfTable::failNoRecord() const
{
    fail("fin de fichier : aucune fiche courante");
}

// ---------------------------------------------------------------------------------------
// Navigation

void DbfTable::invalidateCache() const
{
    cacheFirst_ = 0;
    cacheCount_ = 0;
}

const std::uint8_t *DbfTable::loadRecord(std::uint32_t recno) const
{
    const std::size_t len = layout_.recordLength;
    // cacheFirst_ 0 means there is no window, since record numbers start at 1.
    if (cacheFirst_ != 0 && recno >= cacheFirst_ && recno - cacheFirst_ < cacheCount_)
        return cache_.data() + std::size_t(recno - cacheFirst_) * len;
    // As many records as fit in 128 KiB, and always at least one.
    const std::uint32_t window =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kCacheBytes / len));
    std::uint32_t start = recno;
    // Reading backwards: take the window that ends at recno.
    if (cacheFirst_ != 0 && recno + 1 == cacheFirst_)
        start = recno >= window ? recno - window + 1 : 1;
    // The window is cut at the last record. Callers pass recno between 1 and count_, so n is at
    // least 1.
    const std::uint32_t n = std::min<std::uint32_t>(window, count_ - start + 1);
    cache_.resize(std::size_t(n) * len);
    device_->readExact(headerLength_ + std::uint64_t(start - 1) * len, cache_.data(),
                       cache_.size());
    cacheFirst_ = start;
    cacheCount_ = n;
    return cache_.data() + std::size_t(recno - start) * len;
}

bool DbfTable::visible(std::uint32_t recno) const
{
    return showDeleted_ || loadRecord(recno)[0] != fmt::kRecordDeleted;
}

std::uint32_t DbfTable::firstVisibleFrom(std::uint32_t recno) const
{
    // Returns 0 when no record from recno to count_ is visible; the r >= 1 test also covers recno
    // 0.
    for (std::uint32_t r = recno; r >= 1 && r <= count_; ++r)
        if (visible(r))
            return r;
    return 0;
}

std::uint32_t DbfTable::lastVisibleFrom(std::uint32_t recno) const
{
    // Starts at min(recno, count_) and walks down; returns 0 for an empty table or one where every
    // record is deleted and hidden.
    for (std::uint32_t r = std::min(recno, count_); r >= 1; --r)
        if (visible(r))
            return r;
    return 0;
}

const std::uint8_t *DbfTable::currentRecordSlow() const
{
    // In Edit or Append state the current record is the edit buffer, so the getters see values not
    // yet posted. In Browse it is null once the table is closed or past the last record.
    if (state_ != State::Browse)
        return editBuffer_.data();
    if (closed_ || eof())
        return nullptr;
    return loadRecord(recno_);
}

void DbfTable::goTo(std::uint32_t recno)
{
    requireBrowse();
    if (recno < 1 || recno > count_)
        fail("fiche " + std::to_string(recno) + " hors limites (1 à " + std::to_string(count_)
             + ")");
    // goTo may land on a deleted record even when deleted records are hidden; only next, prior,
    // first and last skip them.
    recno_ = recno;
    bof_ = false;
}

void DbfTable::first()
{
    requireBrowse();
    const std::uint32_t r = firstVisibleFrom(1);
    // For an empty table, or one whose records are all hidden, recno_ becomes count_ + 1 (end of
    // file) and bof_ is set.
    recno_ = r != 0 ? r : count_ + 1;
    bof_ = r == 0;
}

void DbfTable::last()
{
    requireBrowse();
    const std::uint32_t r = lastVisibleFrom(count_);
    recno_ = r != 0 ? r : count_ + 1;
    bof_ = r == 0;
}

void DbfTable::next()
{
    requireBrowse();
    if (eof())
        return;
    // Hot path of a scan: the next record is in the read window and visible.
    const std::uint32_t following = recno_ + 1;
    // Only the cached window is looked at here. Any other case falls back to firstVisibleFrom,
    // which may read from disk.
    if (following <= count_ && cacheFirst_ != 0 && following >= cacheFirst_
        && following - cacheFirst_ < cacheCount_
        && (showDeleted_
            || cache_[std::size_t(following - cacheFirst_) * layout_.recordLength]
                   != fmt::kRecordDeleted)) {
        recno_ = following;
        bof_ = false;
        return;
    }
    const std::uint32_t r = firstVisibleFrom(recno_ + 1);
    recno_ = r != 0 ? r : count_ + 1;
    bof_ = false;
}

void DbfTable::prior()
{
    requireBrowse();
    const std::uint32_t r = recno_ > 1 ? lastVisibleFrom(recno_ - 1) : 0;
    if (r != 0) {
        recno_ = r;
        bof_ = false;
        return;
    }
    // Before the first visible record: stay on it, as FoxPro does.
    bof_ = true;
    const std::uint32_t top = firstVisibleFrom(1);
    recno_ = top != 0 ? top : count_ + 1;
}

void DbfTable::skip(std::int64_t n)
{
    // Stops early at either end. skip(-5) from the second visible record moves once to the first;
    // the second call sets bof_, and the loop stops there.
    for (; n > 0 && !eof(); --n)
        next();
    for (; n < 0 && !bof_; ++n)
        prior();
}

bool DbfTable::deleted() const
{
    const std::uint8_t *rec = currentRecord();
    return rec != nullptr && rec[0] == fmt::kRecordDeleted;
}

const std::uint8_t *DbfTable::recordBytes() const
{
    return currentRecord();
}

// ---------------------------------------------------------------------------------------
// Reading

bool DbfTable::isNull(std::string_view name) const
{
    return isNull(requireField(name));
}

bool DbfTable::isNull(int field) const
{
    fieldAt(field);
    return fieldIsNull(field, currentRecord());
}

bool DbfTable::fieldIsNull(int field, const std::uint8_t *rec) const
{
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    if (rec == nullptr || f.nullBit < 0)
        return false;
    const FieldInfo &flags = layout_.fields[static_cast<std::size_t>(layout_.nullFlagsField)];
    // Bit nullBit is bit nullBit % 8 of byte nullBit / 8 of _NullFlags: nullBit 10 is bit 2 of
    // byte 1.
    return (rec[flags.offset + f.nullBit / 8] >> (f.nullBit % 8)) & 1;
}

std::string DbfTable::getString(std::string_view name) const
{
    return getString(requireField(name));
}

std::string DbfTable::getString(int field) const
{
    std::string out;
    getString(field, out);
    return out;
}

void DbfTable::getString(int field, std::string &out) const
{
    fieldAt(field);
    const std::uint8_t *rec = currentRecord();
    if (rec == nullptr)
        failNoRecord();
    fieldString(field, rec, out);
}

void DbfTable::fieldString(int field, const std::uint8_t *rec, std::string &out) const
{
    out.clear();
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    const std::string_view raw(reinterpret_cast<const char *>(rec + f.offset), f.length);
    // A null field reads as an empty string, just like a blank one.
    if (f.nullBit >= 0 && fieldIsNull(field, rec))
        return;
    if (f.type == 'D') {
        // The hot case of scans, without allocation: "YYYYMMDD" → "YYYY-MM-DD".
        char iso[10];
        // A valid 8-digit date takes the fast path. A blank or all-zero date reads as empty. Other
        // text must pass parseDateText and is reformatted from its first eight characters as
        // YYYY-MM-DD.
        if (raw.size() == 8 && isoFromDbfDate(raw.data(), iso)) {
            out.assign(iso, sizeof iso);
            return;
        }
        if (trim(raw).empty() || raw == "00000000")
            return;
        if (!parseDateText(raw))
            failField(field, "date illisible « " + std::string(raw) + " »");
        out.append(raw.substr(0, 4)).append(1, '-').append(raw.substr(4, 2)).append(1, '-');
        out.append(raw.substr(6, 2));
        return;
    }
    const auto *p = reinterpret_cast<const std::uint8_t *>(raw.data());
    switch (f.type) {
    case 'C':
    case 'V':
        if ((f.flags & fmt::kFieldFlagBinary) != 0) {
            out.assign(raw);
        } else {
            requireCodec(field);
            // Trailing spaces are removed before conversion; leading spaces are kept.
            codec_.assignUtf8(trimTrailingSpaces(raw), out);
        }
        return;
    case 'N':
    case 'F':
        // Numbers are returned as their trimmed text, without parsing.
        out.assign(trim(raw));
        return;
    case 'L':
        // Any other letter, blank and '?' included, gives an empty string.
        if (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y')
            out.push_back('T');
        else if (raw[0] == 'F' || raw[0] == 'f' || raw[0] == 'N' || raw[0] == 'n')
            out.push_back('F');
        return;
    case 'I': {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, readInt32(p));
        out.assign(buf, r.ptr);
        return;
    }
    case 'B': {
        char buf[40];
        const auto r = std::to_chars(buf, buf + sizeof buf, readDouble(p));
        out.assign(buf, r.ptr);
        return;
    }
    case 'Y': {
        const std::int64_t v = readInt64(p);
        // The amount is in ten-thousandths; the magnitude is taken as unsigned so that even the
        // most negative value negates without overflow. -12345 prints as "-1.2345".
        const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v)
                                        : static_cast<std::uint64_t>(v);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%s%llu.%04llu", v < 0 ? "-" : "",
                      static_cast<unsigned long long>(mag / 10000),
                      static_cast<unsigned long long>(mag % 10000));
        out = buf;
        return;
    }
    case 'T': {
        const std::int32_t jd = readInt32(p);
        const std::int32_t ms = readInt32(p + 4);
        // The Julian day and the milliseconds since midnight both zero mean an empty value.
        if (jd == 0 && ms == 0)
            return;
        const Date d = dateFromJulianDay(jd);
        if (!isValidDate(d) || ms < 0 || ms >= 86400000)
            failField(field, "date-heure illisible");
        out = formatDateTime(DateTime {d, ms});
        return;
    }
    case 'M':
    case 'G':
    case 'P':
    case 'W': {
        const std::string data = memoText(field, rec);
        // Only untranslated M memos are converted; binary-flagged memos and the G, P and W types
        // return their bytes as stored.
        if (f.type == 'M' && (f.flags & fmt::kFieldFlagBinary) == 0) {
            requireCodec(field);
            codec_.appendUtf8(data, out);
        }
        else
            out = data;
        return;
    }
    default:
        out.assign(raw);
        return;
    }
}

std::uint32_t DbfTable::memoBlock(int field, const std::uint8_t *record) const
{
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    const std::uint8_t *p = record + f.offset;
    // Four-byte fields store the block in binary; ten-byte fields store it as digits padded with
    // spaces, so "        42" gives block 42, and an all-blank field gives 0.
    if (f.length == 4)
        return le32(p);
    const std::string_view text = trim({reinterpret_cast<const char *>(p), f.length});
    if (text.empty())
        return 0;
    std::uint32_t block = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), block);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        failField(field, "numéro de bloc mémo illisible « " + std::string(text) + " »");
    return block;
}

std::string DbfTable::memoText(int field, const std::uint8_t *record) const
{
    const std::uint32_t block = memoBlock(field, record);
    // Block 0 means no memo, and no memo file is needed to read it.
    if (block == 0)
        return {};
    if (!memo_)
        failField(field, "fichier mémo absent");
    return memo_->read(block);
}

double DbfTable::getDouble(std::string_view name) const
{
    return getDouble(requireField(name));
}

double DbfTable::getDouble(int field) const
{
    fieldAt(field);
    const std::uint8_t *rec = currentRecord();
    if (rec == nullptr)
        failNoRecord();
    return fieldDouble(field, rec);
}

double DbfTable::fieldDouble(int field, const std::uint8_t *rec) const
{
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    const std::string_view raw(reinterpret_cast<const char *>(rec + f.offset), f.length);
    const auto *p = reinterpret_cast<const std::uint8_t *>(raw.data());
    switch (f.type) {
    case 'N':
    case 'F':
        // N and F are parsed first with the field's decimals. Text that fails falls back to the
        // general numeric parse used for C fields.
        if (const auto v = parseFoxProNumber(raw, f.decimals))
            return *v;
        [[fallthrough]];
    case 'C': {
        const auto v = parseNumericText(raw);
        if (!v)
            failField(field, "valeur numérique illisible « " + std::string(trim(raw)) + " »");
        return *v;
    }
    case 'I':
        return readInt32(p);
    case 'B':
        return readDouble(p);
    case 'Y':
        // Currency is stored in ten-thousandths: 11500 reads as 1.15.
        return static_cast<double>(readInt64(p)) / 10000.0;
    default:
        failField(field, std::string("le type « ") + f.type + " » n'est pas numérique");
    }
}

std::int64_t DbfTable::getInt(std::string_view name) const
{
    return getInt(requireField(name));
}

std::int64_t DbfTable::getInt(int field) const
{
    const std::string_view raw = rawField(field);
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    const auto *p = reinterpret_cast<const std::uint8_t *>(raw.data());
    if (f.type == 'I')
        return readInt32(p);
    // Currency must be whole: 20000 gives 2, and 11500 fails.
    if (f.type == 'Y') {
        const std::int64_t v = readInt64(p);
        if (v % 10000 != 0)
            failField(field, "valeur non entière");
        return v / 10000;
    }
    if (f.type == 'N' || f.type == 'F' || f.type == 'C') {
        // Whole numbers are read exactly, beyond what a double holds.
        std::string_view t = trim(raw);
        if (t.empty())
            return 0;
        if (t.front() == '+')
            t.remove_prefix(1);
        std::int64_t v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size())
            return v;
    }
    const double d = getDouble(field);
    // Whole values up to 9e18 in size are accepted, which keeps the cast to int64 in range.
    if (d != std::trunc(d) || std::fabs(d) > 9.0e18)
        failField(field, "valeur non entière");
    return static_cast<std::int64_t>(d);
}

bool DbfTable::getBool(std::string_view name) const
{
    return getBool(requireField(name));
}

bool DbfTable::getBool(int field) const
{
    fieldAt(field);
    const std::uint8_t *rec = currentRecord();
    if (rec == nullptr)
        failNoRecord();
    return fieldBool(field, rec);
}

bool DbfTable::fieldBool(int field, const std::uint8_t *rec) const
{
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    const std::string_view raw(reinterpret_cast<const char *>(rec + f.offset), f.length);
    if (f.type != 'L')
        failField(field, "n'est pas un champ logique");
    // Any other letter, blank included, reads as false.
    return raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y';
}

// ---------------------------------------------------------------------------------------
// Writing

void DbfTable::beginAppend()
{
    requireBrowse();
    requireWritable();
    // A new record starts from the empty template, marked live.
    editBuffer_ = emptyRecord_;
    editBuffer_[0] = fmt::kRecordLive;
    originalRecord_.clear();
    state_ = State::Append;
}

void DbfTable::beginEdit()
{
    requireBrowse();
    requireWritable();
    // The count is reread so the end-of-file test sees other programs' appends. The record is then
    // read straight from disk, bypassing the window, and the window is dropped.
    refreshCount();
    if (eof())
        fail("fin de fichier : aucune fiche à modifier");
    // Take the record as it is on disk now: another program may have changed it.
    originalRecord_.resize(layout_.recordLength);
    device_->readExact(headerLength_ + std::uint64_t(recno_ - 1) * layout_.recordLength,
                       originalRecord_.data(), originalRecord_.size());
    invalidateCache();
    editBuffer_ = originalRecord_;
    state_ = State::Edit;
}

void DbfTable::cancel()
{
    // Discards the edit buffer without writing anything; it may also be called in Browse state.
    state_ = State::Browse;
    editBuffer_.clear();
    originalRecord_.clear();
}

void DbfTable::refresh(bool dropWindow)
{
    requireOpen();
    // During an edit, refresh changes nothing, so the count and the window stay as the edit found
    // them.
    if (state_ != State::Browse)
        return;
    refreshCount();
    if (dropWindow)
        invalidateCache();
}

void DbfTable::refreshCount()
{
    std::uint8_t b[4];
    device_->readExact(4, b, sizeof b);
    const std::uint32_t onDisk = le32(b);
    // Does nothing when the count on disk is unchanged. A position that was at end of file moves
    // to the new count + 1, and a position beyond a smaller count becomes end of file.
    if (onDisk == count_)
        return;
    const bool wasEof = eof();
    count_ = onDisk;
    invalidateCache();
    checkFileLength(device_->size());
    if (wasEof || recno_ > count_)
        recno_ = count_ + 1;
}

void DbfTable::writeHeaderCountAndDate()
{
    // Bytes 1 to 7 of the header: three date bytes, then the 4-byte count, written in one call.
    std::uint8_t b[7];
    today(b, lastUpdate_);
    putLe32(b + 3, count_);
    device_->write(1, b, sizeof b);
}

void DbfTable::writeRecord(std::uint32_t recno, const std::uint8_t *bytes)
{
    const std::size_t len = layout_.recordLength;
    device_->write(headerLength_ + std::uint64_t(recno - 1) * len, bytes, len);
    // Keeps the read window in step with what was just written.
    if (cacheFirst_ != 0 && recno >= cacheFirst_ && recno - cacheFirst_ < cacheCount_)
        std::memcpy(cache_.data() + std::size_t(recno - cacheFirst_) * len, bytes, len);
}

void DbfTable::ensureEndMarker(bool truncateTail)
{
    const std::uint64_t end = headerLength_ + std::uint64_t(count_) * layout_.recordLength;
    const std::uint64_t size = device_->size();
    // After an edit the marker is written only when the file ends exactly at the last record, so a
    // longer file is left alone.
    if (size == end || truncateTail) {
        const std::uint8_t eofByte = fmt::kEndOfFile;
        device_->write(end, &eofByte, 1);
    }
    // Bytes past the marker are cut only after our own append, never on an edit:
    // another program's append may be under way there.
    if (truncateTail && size > end + 1)
        device_->truncate(end + 1);
}

void DbfTable::post()
{
    requireOpen();
    if (state_ == State::Browse)
        fail("aucune modification en cours");
    if (state_ == State::Append) {
        // The record goes after the count now on disk, not the one seen at beginAppend.
        refreshCount();
        if (count_ == std::numeric_limits<std::uint32_t>::max())
            fail("nombre maximal de fiches atteint");
        const std::uint32_t recno = count_ + 1;
        // Record and end marker first, the count last: a crash in between leaves the
        // table as it was.
        std::vector<std::uint8_t> bytes(editBuffer_);
        // Record and marker are written in one call at the old end; ensureEndMarker(true) then
        // cuts any longer tail.
        bytes.push_back(fmt::kEndOfFile);
        device_->write(headerLength_ + std::uint64_t(count_) * layout_.recordLength,
                       bytes.data(), bytes.size());
        ++count_;
        ensureEndMarker(true);
        writeHeaderCountAndDate();
        invalidateCache();
        recno_ = recno;
        bof_ = false;
        state_ = State::Browse;
        // Observers are called after the header is written, with the new record number and the
        // bytes written; the buffer is cleared only after they return.
        for (RecordObserver *o : observers_)
            o->recordAppended(recno, editBuffer_.data());
    } else {
        // An edit that changed nothing writes nothing, leaves the header date alone and calls no
        // observer.
        if (editBuffer_ != originalRecord_) {
            // Another program may have appended since beginEdit: the header must not
            // go back to the count we saw then.
            refreshCount();
            // The header then receives the count reread just above.
            writeRecord(recno_, editBuffer_.data());
            writeHeaderCountAndDate();
            ensureEndMarker(false);
            state_ = State::Browse;
            for (RecordObserver *o : observers_)
                o->recordChanged(recno_, originalRecord_.data(), editBuffer_.data());
        }
        state_ = State::Browse;
    }
    editBuffer_.clear();
    originalRecord_.clear();
}

std::uint8_t *DbfTable::editableField(int field)
{
    requireOpen();
    const FieldInfo &f = fieldAt(field);
    if (state_ == State::Browse)
        fail("aucune modification en cours : appeler beginEdit() ou beginAppend()");
    // Setters write only into the edit buffer; the disk is untouched until post.
    return editBuffer_.data() + f.offset;
}

void DbfTable::clearNullBit(int field)
{
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    if (f.nullBit < 0)
        return;
    const FieldInfo &flags = layout_.fields[static_cast<std::size_t>(layout_.nullFlagsField)];
    // nullBit 10 clears bit 2 of byte 1 of _NullFlags.
    const auto mask = static_cast<std::uint8_t>(~(1u << (f.nullBit % 8)));
    editBuffer_[flags.offset + f.nullBit / 8] &= mask;
}

void DbfTable::setNull(std::string_view name)
{
    const int field = requireField(name);
    std::uint8_t *p = editableField(field);
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    if (f.nullBit < 0)
        failField(field, "ne peut pas être nul");
    // The field is reset to the empty template's bytes before its null bit is set.
    std::memcpy(p, emptyRecord_.data() + f.offset, f.length);
    const FieldInfo &flags = layout_.fields[static_cast<std::size_t>(layout_.nullFlagsField)];
    editBuffer_[flags.offset + f.nullBit / 8] |= static_cast<std::uint8_t>(1u << (f.nullBit % 8));
}

void DbfTable::setString(std::string_view name, std::string_view value)
{
    setString(requireField(name), value);
}

void DbfTable::setString(int field, std::string_view value)
{
    std::uint8_t *p = editableField(field);
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    const std::string_view trimmed = trim(value);
    switch (f.type) {
    // The length check counts code-page bytes: "Éloi" is 4 bytes in 1252 but 5 in UTF-8.
    // Translated text loses its trailing spaces and is padded back with spaces to the field
    // length; binary fields store the value untrimmed.
    case 'C': {
        std::string bytes;
        if ((f.flags & fmt::kFieldFlagBinary) != 0) {
            bytes.assign(value);
        } else {
            requireCodec(field);
            try {
                bytes = codec_.fromUtf8(trimRight(value));
            } catch (const DbfError &e) {
                // Raised again under the field's name, keeping the code page's message.
                failField(field, e.problem());
            }
        }
        if (bytes.size() > f.length)
            failField(field, "texte trop long (" + std::to_string(bytes.size())
                                 + " caractères pour " + std::to_string(f.length) + ")");
        std::memset(p, ' ', f.length);
        std::memcpy(p, bytes.data(), bytes.size());
        break;
    }
    case 'N':
    case 'F':
        // Blank text stores blanks; anything else is parsed and then formatted by setDouble.
        if (trimmed.empty()) {
            std::memset(p, ' ', f.length);
            break;
        }
        if (const auto v = parseNumericText(trimmed)) {
            setDouble(field, *v);
            return;
        }
        failField(field, "nombre invalide « " + std::string(value) + " »");
    case 'L': {
        // Accepted case-insensitively: T, .T., Y, O, 1 for true and F, .F., N, 0 for false. Blank
        // stores a blank.
        const std::string u = upper(trimmed);
        if (u.empty())
            *p = ' ';
        else if (u == "T" || u == ".T." || u == "Y" || u == "O" || u == "1")
            *p = 'T';
        else if (u == "F" || u == ".F." || u == "N" || u == "0")
            *p = 'F';
        else
            failField(field, "valeur logique invalide « " + std::string(value) + " »");
        break;
    }
    case 'D': {
        if (trimmed.empty()) {
            std::memset(p, ' ', 8);
            break;
        }
        const auto d = parseDateText(trimmed);
        if (!d)
            failField(field, "date invalide « " + std::string(value) + " »");
        char buf[16];
        // Stored as YYYYMMDD.
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", d->year, d->month, d->day);
        std::memcpy(p, buf, 8);
        break;
    }
    case 'T': {
        if (trimmed.empty()) {
            std::memset(p, 0, 8);
            break;
        }
        const auto dt = parseDateTimeText(trimmed);
        if (!dt)
            failField(field, "date-heure invalide « " + std::string(value) + " »");
        // Stored as the Julian day and the milliseconds since midnight, each as a little-endian
        // 32-bit value.
        putLe32(p, static_cast<std::uint32_t>(julianDay(dt->date)));
        putLe32(p + 4, static_cast<std::uint32_t>(dt->milliseconds));
        break;
    }
    case 'I': {
        std::int64_t v = 0;
        // Parsed as a 64-bit value; setInt then checks the 32-bit range.
        const auto r = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), v);
        if (trimmed.empty() || r.ec != std::errc() || r.ptr != trimmed.data() + trimmed.size())
            failField(field, "entier invalide « " + std::string(value) + " »");
        setInt(field, v);
        return;
    }
    case 'B':
    case 'Y': {
        const auto v = parseNumericText(trimmed);
        if (!v)
            failField(field, "nombre invalide « " + std::string(value) + " »");
        setDouble(field, *v);
        return;
    }
    case 'M': {
        if (!memo_)
            failField(field, "fichier mémo absent");
        std::string bytes;
        if ((f.flags & fmt::kFieldFlagBinary) == 0)
            requireCodec(field);
        try {
            bytes = (f.flags & fmt::kFieldFlagBinary) != 0 ? std::string(value)
                                                           : codec_.fromUtf8(value);
        } catch (const DbfError &e) {
            failField(field, e.problem());
        }
        // Every write appends the text as a new memo block. In a ten-byte field, a returned block
        // 0 is stored as blanks, which memoBlock reads back as 0.
        const std::uint32_t block = memo_->append(bytes);
        if (f.length == 4) {
            putLe32(p, block);
        } else {
            std::string text;
            if (block == 0)
                text.assign(f.length, ' ');
            else if (!formatIntegerText(block, f.length, 0, text))
                failField(field, "numéro de bloc mémo trop grand");
            std::memcpy(p, text.data(), f.length);
        }
        break;
    }
    default:
        failField(field, std::string("écriture du type « ") + f.type + " » non prise en charge");
    }
    // Any value written makes a nullable field non-null again.
    clearNullBit(field);
}

void DbfTable::setDouble(std::string_view name, double value)
{
    setDouble(requireField(name), value);
}

void DbfTable::setDouble(int field, double value)
{
    std::uint8_t *p = editableField(field);
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    if (!std::isfinite(value))
        failField(field, "valeur non finie");
    switch (f.type) {
    case 'N':
    case 'F': {
        std::string text;
        if (!formatNumericText(value, f.length, f.decimals, text)) {
            // Not printf: it would write the user's decimal comma.
            char shown[400];
            const auto r = std::to_chars(shown, shown + sizeof shown, value,
                                         std::chars_format::fixed, f.decimals);
            failField(field, "valeur " + std::string(shown, r.ptr) + " trop grande pour le champ ("
                                 + std::to_string(f.length) + " caractères, "
                                 + std::to_string(f.decimals) + " décimales)");
        }
        std::memcpy(p, text.data(), f.length);
        break;
    }
    case 'B':
        putDouble(p, value);
        break;
    case 'Y': {
        // Through the decimal text, so that 1.15 is 11500 and not 11499.
        std::string text;
        // The value is formatted with 4 decimals and its spaces and point are dropped: 1.15 gives
        // "1.1500", then the integer 11500.
        if (!formatNumericText(value, 30, 4, text))
            failField(field, "valeur trop grande pour un champ monétaire");
        std::string digits;
        for (char c : text)
            if (c != ' ' && c != '.')
                digits.push_back(c);
        std::int64_t v = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (r.ec != std::errc())
            failField(field, "valeur trop grande pour un champ monétaire");
        putInt64(p, v);
        break;
    }
    case 'I':
        // The value must be whole and fit a signed 32-bit integer.
        if (value != std::trunc(value))
            failField(field, "valeur non entière pour un champ entier");
        if (value < std::numeric_limits<std::int32_t>::min()
            || value > std::numeric_limits<std::int32_t>::max())
            failField(field, "valeur hors des limites d'un entier");
        putLe32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
        break;
    default:
        failField(field, std::string("le type « ") + f.type + " » n'est pas numérique");
    }
    clearNullBit(field);
}

void DbfTable::setInt(std::string_view name, std::int64_t value)
{
    setInt(requireField(name), value);
}

void DbfTable::setInt(int field, std::int64_t value)
{
    std::uint8_t *p = editableField(field);
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    switch (f.type) {
    case 'N':
    case 'F': {
        std::string text;
        if (!formatIntegerText(value, f.length, f.decimals, text))
            failField(field, "valeur " + std::to_string(value) + " trop grande pour le champ ("
                                 + std::to_string(f.length) + " caractères, "
                                 + std::to_string(f.decimals) + " décimales)");
        std::memcpy(p, text.data(), f.length);
        break;
    }
    case 'I':
        if (value < std::numeric_limits<std::int32_t>::min()
            || value > std::numeric_limits<std::int32_t>::max())
            failField(field, "valeur hors des limites d'un entier");
        putLe32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
        break;
    case 'Y':
        // The bounds are checked before multiplying, so value * 10000 cannot overflow.
        if (value > std::numeric_limits<std::int64_t>::max() / 10000
            || value < std::numeric_limits<std::int64_t>::min() / 10000)
            failField(field, "valeur trop grande pour un champ monétaire");
        putInt64(p, value * 10000);
        break;
    case 'B':
        putDouble(p, static_cast<double>(value));
        break;
    default:
        failField(field, std::string("le type « ") + f.type + " » n'est pas numérique");
    }
    clearNullBit(field);
}

void DbfTable::setBool(std::string_view name, bool value)
{
    setBool(requireField(name), value);
}

void DbfTable::setBool(int field, bool value)
{
    std::uint8_t *p = editableField(field);
    const FieldInfo &f = layout_.fields[static_cast<std::size_t>(field)];
    if (f.type != 'L')
        failField(field, "n'est pas un champ logique");
    *p = value ? 'T' : 'F';
    clearNullBit(field);
}

void DbfTable::setDeleted(bool deleted)
{
    requireWritable();
    const std::uint8_t flag = deleted ? fmt::kRecordDeleted : fmt::kRecordLive;
    // During an edit only the buffer's flag changes. In Browse the call is a full beginEdit and
    // post on the current record, so it needs a current record and notifies the observers.
    if (state_ != State::Browse) {
        editBuffer_[0] = flag;
        return;
    }
    beginEdit();
    editBuffer_[0] = flag;
    post();
}

void DbfTable::flush()
{
    requireOpen();
    // Flushes both devices only when writable; observers are flushed in every case.
    if (!device_->readOnly()) {
        device_->flush();
        if (memo_)
            memo_->device().flush();
    }
    for (RecordObserver *o : observers_)
        o->flush();
}

void DbfTable::close()
{
    if (closed_ || !device_)
        return;
    // Any unposted edit is discarded before flushing. Once closed_ is set, later calls fail
    // through requireOpen, and a second close returns at once.
    cancel();
    flush();
    closed_ = true;
    memo_.reset();
    device_.reset();
    observers_.clear();
}

void DbfTable::addObserver(RecordObserver *observer)
{
    // Null and duplicate observers are ignored. Observers are held by pointer only, and close()
    // drops them all.
    if (observer != nullptr
        && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void DbfTable::removeObserver(RecordObserver *observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                     observers_.end());
}

}  // namespace lumbra::dbf
