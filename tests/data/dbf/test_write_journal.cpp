#include "data/dbf/write_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace lumbra::dbf;
namespace fs = std::filesystem;

namespace {

class WriteJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("lumbra-journal-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        table_ = (dir_ / "T.DBF").string();
        index_ = (dir_ / "T.CDX").string();
        put(table_, "abcdef");
        put(index_, "0123456789");
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void put(const std::string &path, const std::string &text)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string get(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::string read(JournaledFile &f)
    {
        std::string out(f.size(), '?');
        out.resize(f.read(0, out.data(), out.size()));
        return out;
    }

    // Opens the two files and a journal over them (no memo).
    void open()
    {
        table = std::make_shared<JournaledFile>(table_, false);
        index = std::make_shared<JournaledFile>(index_, false);
        journal = std::make_unique<WriteJournal>(journalPath(), std::vector<std::shared_ptr<JournaledFile>> {table, nullptr, index});
    }
    std::string journalPath() const { return table_ + ".ljr"; }

    // One change to both files, committed.
    void commitChange()
    {
        table->setHoldBack(true);
        index->setHoldBack(true);
        table->write(2, "XYZ", 3);
        index->write(10, "AB", 2);
        index->truncate(11);
        journal->commit();
    }

    fs::path dir_;
    std::string table_, index_;
    std::shared_ptr<JournaledFile> table, index;
    std::unique_ptr<WriteJournal> journal;
};

}  // namespace

TEST_F(WriteJournalTest, HeldBackWritesAreReadBackAndReachTheFilesOnCommit)
{
    open();
    table->setHoldBack(true);
    index->setHoldBack(true);
    table->write(2, "XYZ", 3);
    index->write(10, "AB", 2);
    index->truncate(11);
    EXPECT_EQ(read(*table), "abXYZf");
    EXPECT_EQ(read(*index), "0123456789A");
    EXPECT_EQ(get(table_), "abcdef");
    EXPECT_EQ(get(index_), "0123456789");
    journal->commit();
    EXPECT_EQ(get(table_), "abXYZf");
    EXPECT_EQ(get(index_), "0123456789A");
    EXPECT_GT(fs::file_size(journalPath()), 0u);
    journal->checkpoint();
    EXPECT_EQ(fs::file_size(journalPath()), 0u);
}

// A writer killed after its entry reached the journal and before the files did: the
// next writer finishes the change, exactly.
TEST_F(WriteJournalTest, AnEntryNotMarkedAppliedIsAppliedByTheNextWriter)
{
    open();
    commitChange();
    const auto entryEnd = fs::file_size(journalPath());
    put(table_, "abcdef");
    put(index_, "0123456789");
    {
        std::fstream j(journalPath(), std::ios::in | std::ios::out | std::ios::binary);
        j.seekp(static_cast<std::streamoff>(entryEnd - 1));
        j.put('P');
    }
    open();
    EXPECT_TRUE(journal->changedElsewhere());
    EXPECT_TRUE(journal->recover(false));
    EXPECT_EQ(get(table_), "abXYZf");
    EXPECT_EQ(get(index_), "0123456789A");
    // Marked applied now: a second look writes nothing.
    put(table_, "abcdef");
    open();
    EXPECT_FALSE(journal->recover(false));
    EXPECT_EQ(get(table_), "abcdef");
    // After a power cut every entry since the last sync point is written again.
    EXPECT_TRUE(journal->recover(true));
    EXPECT_EQ(get(table_), "abXYZf");
}

// A writer killed while writing its entry changed no file: the entry is dropped.
TEST_F(WriteJournalTest, AnEntryCutShortIsDroppedAndNothingIsWritten)
{
    open();
    commitChange();
    const auto firstEnd = fs::file_size(journalPath());
    table->setHoldBack(true);
    table->write(0, "Q", 1);
    journal->commit();
    for (const std::uintmax_t cut : {std::uintmax_t(1), std::uintmax_t(9), std::uintmax_t(20)}) {
        put(table_, "abXYZf");
        const auto full = fs::file_size(journalPath());
        fs::resize_file(journalPath(), full - cut);
        open();
        EXPECT_FALSE(journal->recover(false)) << cut;
        EXPECT_EQ(get(table_), "abXYZf") << cut;
        EXPECT_EQ(fs::file_size(journalPath()), firstEnd) << cut;
        // Put the second entry back for the next cut.
        table->setHoldBack(true);
        table->write(0, "Q", 1);
        journal->commit();
    }
}
