/*
 * Implements the out-of-line parts of DbfScan. The constructor works out a Plan for each field
 * once, so the inline getters can convert the common field types without going through the table.
 * loadBlock reads consecutive records from the table's device into block_. The slow getters hand
 * the scan's current record to the table's own conversion, so every value and error matches what
 * DbfTable gives.
 */
#include "data/dbf/dbf_scan.h"

#include <algorithm>

namespace lumbra::dbf {

namespace {

// Records read in one go: large enough that the system calls cost nothing next to
// the copying, small enough to stay in the processor's cache.
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

DbfScan::DbfScan(const DbfTable &table)
    : table_(table), count_(table.recordCount()), recordLength_(table.layout().recordLength),
      showDeleted_(table.showDeleted())
{
    table_.requireOpen();
    const RecordLayout &layout = table.layout();
    plans_.reserve(layout.fields.size());
    for (const FieldInfo &f : layout.fields) {
        // A field starts as Kind::Other. Text needs a known code page and no binary flag; a number
        // plan is used only when FoxProNumberReader accepts the field's length and decimals.
        Plan plan {f.offset, f.length, Kind::Other, {}};
        // Nullable fields need their _NullFlags bit looked at: the general way.
        if (f.nullBit < 0) {
            if ((f.type == 'C' || f.type == 'V') && (f.flags & format::kFieldFlagBinary) == 0
                && table.codecKnown_)
                plan.kind = Kind::Text;
            else if (f.type == 'D' && f.length == 8)
                plan.kind = Kind::Date;
            else if (f.type == 'L' && f.length >= 1)
                plan.kind = Kind::Logical;
            else if (f.type == 'N' || f.type == 'F') {
                plan.number = FoxProNumberReader(f.length, f.decimals);
                if (plan.number.valid())
                    plan.kind = Kind::Number;
            }
        }
        plans_.push_back(plan);
    }
}

void DbfScan::loadBlock()
{
    // At least one record per block, even when one record is longer than 64 KiB: 100-byte records
    // give 655 per block. The last block holds only the count_ - recno_ + 1 records left.
    const std::uint32_t perBlock =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kBlockBytes / recordLength_));
    blockFirst_ = recno_;
    blockCount_ = std::min(perBlock, count_ - recno_ + 1);
    block_.resize(std::size_t(blockCount_) * recordLength_);
    table_.device_->readExact(table_.headerLength_ + std::uint64_t(recno_ - 1) * recordLength_,
                              block_.data(), block_.size());
}

void DbfScan::getStringSlow(int field, std::string &out) const
{
    // The scan's current record goes to the same conversion DbfTable::getString uses, after the
    // same fieldAt call.
    table_.fieldAt(field);
    table_.fieldString(field, current(), out);
}

std::string DbfScan::getString(int field) const
{
    std::string out;
    getString(field, out);
    return out;
}

double DbfScan::getDoubleSlow(int field) const
{
    table_.fieldAt(field);
    return table_.fieldDouble(field, current());
}

bool DbfScan::getBoolSlow(int field) const
{
    table_.fieldAt(field);
    return table_.fieldBool(field, current());
}

bool DbfScan::isNull(int field) const
{
    table_.fieldAt(field);
    return table_.fieldIsNull(field, current());
}

}  // namespace lumbra::dbf
