/*
 * Reads and appends the memo blocks of FoxPro .FPT and dBase III .DBT files through a Device,
 * checking each offset and length against the file size before reading. The constructor fixes the
 * block size, which read and append then use to turn a block number into a byte offset. FPT memos
 * carry a length in a block header, while DBT memos run to an end-of-file byte. Only FPT files can
 * be appended to; the header's next-free block number is rewritten after each append.
 */
#include "data/dbf/memo_file.h"

#include "data/dbf/byte_order.h"
#include "data/dbf/dbf_error.h"
#include "data/dbf/dbf_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumbra::dbf {

namespace {

// A memo longer than this is taken as damage rather than allocated.
constexpr std::uint64_t kMaxMemoLength = 64u * 1024 * 1024;

}  // namespace

MemoFile::MemoFile(std::unique_ptr<Device> device, Kind kind)
    : device_(std::move(device)), kind_(kind)
{
    // DBT files use a fixed block size, so their header is not read.
    if (kind_ == Kind::Dbt) {
        blockSize_ = format::kDbtBlockSize;
        return;
    }
    std::uint8_t header[8];
    if (device_->read(0, header, sizeof header) != sizeof header)
        throw DbfError(device_->name(), "fichier mémo tronqué : en-tête incomplet");
    // The FPT block size is a big-endian 16-bit value at header bytes 6-7; zero is refused because
    // every offset and block count is derived by multiplying or dividing by it.
    blockSize_ = bytes::be16(header + 6);
    if (blockSize_ == 0)
        throw DbfError(device_->name(), "fichier mémo endommagé : taille de bloc nulle");
}

void MemoFile::createFpt(Device &device, std::uint16_t blockSize)
{
    std::vector<std::uint8_t> header(format::kFptHeaderSize, 0);
    // The first free block is the header size rounded up to whole blocks, so a block size larger
    // than the header gives block 1.
    const std::uint32_t firstFree = (format::kFptHeaderSize + blockSize - 1) / blockSize;
    bytes::putBe32(header.data(), firstFree);
    bytes::putBe16(header.data() + 6, blockSize);
    device.write(0, header.data(), header.size());
}

std::string MemoFile::read(std::uint32_t block)
{
    if (block == 0)
        return {};
    const std::uint64_t fileSize = device_->size();
    // Computed in 64 bits, so a large block number times the block size cannot wrap.
    const std::uint64_t offset = std::uint64_t(block) * blockSize_;
    const std::string where = "bloc " + std::to_string(block);
    if (kind_ == Kind::Fpt) {
        if (offset < format::kFptHeaderSize || offset + format::kFptBlockHeaderSize > fileSize)
            throw DbfError(device_->name(),
                           "fichier mémo endommagé : " + where + " hors du fichier");
        std::uint8_t head[format::kFptBlockHeaderSize];
        device_->readExact(offset, head, sizeof head);
        // The FPT block header holds a big-endian type followed by a big-endian 32-bit length at
        // byte 4.
        const std::uint64_t length = bytes::be32(head + 4);
        if (offset + format::kFptBlockHeaderSize + length > fileSize || length > kMaxMemoLength)
            throw DbfError(device_->name(), "fichier mémo endommagé : la longueur du " + where
                                                + " dépasse la fin du fichier");
        std::string data(length, '\0');
        device_->readExact(offset + format::kFptBlockHeaderSize, data.data(), length);
        return data;
    }
    // DBT: text up to the end-of-file byte.
    if (offset >= fileSize)
        throw DbfError(device_->name(), "fichier mémo endommagé : " + where + " hors du fichier");
    std::string data;
    std::vector<char> chunk(format::kDbtBlockSize);
    std::uint64_t pos = offset;
    // A DBT memo with no end-of-file byte returns everything up to the file end; the cap is
    // checked per chunk, so the text can pass it by up to one chunk.
    while (pos < fileSize && data.size() < kMaxMemoLength) {
        const std::size_t got = device_->read(pos, chunk.data(), chunk.size());
        if (got == 0)
            break;
        const void *end = std::memchr(chunk.data(), format::kEndOfFile, got);
        if (end != nullptr) {
            data.append(chunk.data(),
                        static_cast<std::size_t>(static_cast<const char *>(end) - chunk.data()));
            return data;
        }
        data.append(chunk.data(), got);
        pos += got;
    }
    return data;
}

std::uint32_t MemoFile::append(const std::string &data)
{
    if (kind_ != Kind::Fpt)
        throw DbfError(device_->name(), "écriture des mémos dBase III non prise en charge");
    if (data.empty())
        return 0;
    std::uint8_t header[4];
    device_->readExact(0, header, sizeof header);
    std::uint32_t block = bytes::be32(header);
    // Never write over the header or over data past the recorded free block.
    const std::uint64_t endBlock = (device_->size() + blockSize_ - 1) / blockSize_;
    const std::uint64_t minBlock = (format::kFptHeaderSize + blockSize_ - 1) / blockSize_;
    // A free block far past the end is damage: writing there would grow the file blindly.
    if (block > endBlock)
        throw DbfError(device_->name(), "fichier mémo endommagé : prochain bloc libre ("
                                            + std::to_string(block) + ") après la fin du fichier");
    // The memo goes at the largest of the free block, the file end and the first block after the
    // header; with endBlock 16 and a recorded free block 12, writing starts at block 16.
    std::uint64_t start = std::max<std::uint64_t>(block, std::max(endBlock, minBlock));
    const std::uint64_t total = format::kFptBlockHeaderSize + data.size();
    const std::uint64_t blocks = (total + blockSize_ - 1) / blockSize_;
    // Block numbers are stored in 32 bits, so the last block used must stay below 2^32.
    if (start + blocks > 0xFFFFFFFFu)
        throw DbfError(device_->name(), "fichier mémo plein");
    // The buffer is whole blocks, zero-filled, so the tail after the text is padded.
    std::vector<std::uint8_t> bytes(blocks * blockSize_, 0);
    bytes::putBe32(bytes.data(), format::kFptTypeText);
    bytes::putBe32(bytes.data() + 4, static_cast<std::uint32_t>(data.size()));
    std::memcpy(bytes.data() + format::kFptBlockHeaderSize, data.data(), data.size());
    device_->write(start * blockSize_, bytes.data(), bytes.size());
    // The header's next-free block is updated only after the data is written.
    bytes::putBe32(header, static_cast<std::uint32_t>(start + blocks));
    device_->write(0, header, sizeof header);
    block = static_cast<std::uint32_t>(start);
    return block;
}

}  // namespace lumbra::dbf
