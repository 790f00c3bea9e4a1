#include "data/avantage/ava_table.h"

#include "app/errors.h"
#include "app/paths.h"
#include "data/dbf/admin_check.h"
#include "data/dbf/cdx_cursor.h"
#include "data/dbf/cdx_file.h"
#include "data/dbf/code_page.h"
#include "data/dbf/dbf_table.h"
#include "data/dbf/device.h"
#include "data/dbf/field_format.h"
#include "data/dbf/key_expr.h"
#include "data/dbf/write_journal.h"
#include "data/avantage/write_group.h"

#include <QDir>
#include <QFileInfo>

#include <cctype>
#include <cstring>
#include <optional>
#include <filesystem>

namespace lumbra::avantage {

namespace {

[[noreturn]] void rethrowAsUserError(const std::exception &e)
{
    throw UserError(QString::fromUtf8(e.what()));
}

// Runs f; the engine's errors become UserError with their French text.
template <class F>
auto engine(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const UserError &) {
        throw;
    } catch (const std::exception &e) {
        rethrowAsUserError(e);
    }
}

std::string std8(const QString &s)
{
    return s.toStdString();
}

// Records read straight from the table file, without moving the table's own
// position: what index cursors need to hide deleted records and apply filters.
class FileRecordSource : public dbf::RecordSource {
public:
    FileRecordSource(std::shared_ptr<dbf::JournaledFile> file, const dbf::DbfTable &table)
        : file_(std::move(file)), table_(table)
    {
    }
    std::uint32_t recordCount() const override { return table_.recordCount(); }
    bool readRecord(std::uint32_t recno, std::vector<std::uint8_t> &out) const override
    {
        ++reads;
        if (recno == 0 || recno > table_.recordCount())
            return false;
        const std::size_t length = table_.layout().recordLength;
        out.resize(length);
        const std::uint64_t offset =
            table_.headerLength() + std::uint64_t(recno - 1) * std::uint64_t(length);
        return file_->read(offset, out.data(), length) == length;
    }

    mutable std::uint64_t reads = 0;

private:
    std::shared_ptr<dbf::JournaledFile> file_;
    const dbf::DbfTable &table_;
};

// Line breaks, tabs and the other control characters: the accounting package shows
// a field on one line, and a stray line break there breaks its screens and exports.
bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

QString busyMessage(const QString &path)
{
    return QStringLiteral("La table %1 est utilisée par un autre programme.")
        .arg(QFileInfo(path).fileName());
}

// The locks every write holds: the table's header lock, then each index file's lock,
// always in that order so that two writers cannot hold each other up for ever.
class WriteLocks {
public:
    WriteLocks(const std::vector<std::shared_ptr<dbf::JournaledFile>> &files,
               std::chrono::milliseconds wait)
    {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!files[i] || i == 1)  // the memo file goes with its table
                continue;
            if (!dbf::lockWithin(*files[i], dbf::kLockBase, 1, wait)) {
                release();
                throw UserError(busyMessage(QString::fromStdString(files[0]->path())));
            }
            held_.push_back(files[i].get());
        }
    }
    ~WriteLocks() { release(); }
    WriteLocks(const WriteLocks &) = delete;
    WriteLocks &operator=(const WriteLocks &) = delete;

private:
    void release()
    {
        for (auto it = held_.rbegin(); it != held_.rend(); ++it)
            (*it)->unlock(dbf::kLockBase, 1);
        held_.clear();
    }
    std::vector<dbf::JournaledFile *> held_;
};

// A table's posts waiting in the open write group: their writes are held back in
// the table's files (reads see them) under the write locks, kept from the first
// waiting post until the flush writes them as one journal entry.
class WaitingWrites : public detail::GroupMember {
public:
    WaitingWrites(std::string file, std::vector<std::shared_ptr<dbf::JournaledFile>> files,
                  std::shared_ptr<dbf::WriteJournal> journal)
        : file_(std::move(file)), files_(std::move(files)), journal_(std::move(journal))
    {
    }
    void flush() override
    {
        if (!locks)
            return;
        try {
            journal_->commit();
        } catch (...) {
            // Nothing reached the files, or the journal finishes it for the next writer.
            for (auto &f : files_)
                if (f)
                    f->discardPending();
            locks.reset();
            throw;
        }
        locks.reset();
    }
    bool waiting() const override { return locks.has_value(); }
    const std::string &file() const override { return file_; }
    std::uint64_t bytes() const
    {
        std::uint64_t n = 0;
        for (const auto &f : files_)
            if (f)
                n += f->pendingBytes();
        return n;
    }

    /// Held from the first waiting post to the flush.
    std::optional<WriteLocks> locks;

private:
    std::string file_;
    std::vector<std::shared_ptr<dbf::JournaledFile>> files_;
    std::shared_ptr<dbf::WriteJournal> journal_;
};

// Past this size the journal is emptied at the next write (files synced first).
constexpr std::uint64_t kJournalCheckpointBytes = 8u << 20;
// The last records checked in every tag on opening for writing.
constexpr std::uint32_t kTailRecords = 8;

// The names of the table's fields that an expression mentions, in order.
std::vector<const dbf::FieldInfo *> expressionFields(const std::string &expression,
                                                     const dbf::RecordLayout &layout)
{
    std::vector<const dbf::FieldInfo *> out;
    std::size_t i = 0;
    while (i < expression.size()) {
        const unsigned char c = static_cast<unsigned char>(expression[i]);
        if (std::isalpha(c) || c == '_') {
            std::size_t j = i;
            while (j < expression.size()
                   && (std::isalnum(static_cast<unsigned char>(expression[j])) || expression[j] == '_'))
                ++j;
            // A function name is followed by "(".
            std::size_t k = j;
            while (k < expression.size() && expression[k] == ' ')
                ++k;
            const bool call = k < expression.size() && expression[k] == '(';
            if (!call) {
                std::string word = expression.substr(i, j - i);
                if (word.size() > 10)
                    word.resize(10);  // long names of a database container
                if (const dbf::FieldInfo *f = layout.find(word))
                    out.push_back(f);
            }
            i = j;
        } else if (c == '"' || c == '\'') {
            const std::size_t end = expression.find(static_cast<char>(c), i + 1);
            i = end == std::string::npos ? expression.size() : end + 1;
        } else {
            ++i;
        }
    }
    return out;
}

}  // namespace

struct AvaTable::Impl {
    QString path;
    bool readOnly = false;
    std::chrono::milliseconds lockWait {5000};
    /// Table, memo (may be null), then the index files: every byte goes through these.
    std::vector<std::shared_ptr<dbf::JournaledFile>> files;
    std::shared_ptr<dbf::WriteJournal> journal;
    /// The table file, canonical (another object on it gives the same text).
    std::string canonical;
    /// Posts waiting in the open write group (writable tables only).
    std::shared_ptr<WaitingWrites> waiting;
    std::uint32_t lockedRecord = 0;
    std::unique_ptr<dbf::DbfTable> table;
    std::unique_ptr<FileRecordSource> source;
    std::vector<std::unique_ptr<dbf::CdxFile>> indexes;
    dbf::CdxTag *tag = nullptr;
    std::unique_ptr<dbf::CdxCursor> cursor;
    std::optional<dbf::Expression> physicalFilter;
    std::string filterText;
    bool atEnd = true;

    ~Impl()
    {
        // Indexes leave the table before either goes, so that closing the table
        // never calls into a freed index file.
        cursor.reset();
        if (table) {
            for (auto &index : indexes)
                table->removeObserver(index.get());
            try {
                for (auto &index : indexes)
                    index->flush();
                if (table->state() != dbf::DbfTable::State::Browse)
                    table->cancel();
                table->close();
            } catch (...) {
                // Closing must not throw; a write error was reported when it happened.
            }
        }
        // Closing is a sync point: what this table wrote is made durable.
        try {
            syncPoint(std::chrono::milliseconds(500));
        } catch (const std::exception &e) {
            // Posts still waiting in a write group are lost: the group's end says so.
            // Otherwise the journal stays and the next writer replays it.
            detail::noteLostWrites(QString::fromUtf8(e.what()));
        }
    }

    bool holdingGroupLocks() const { return waiting && waiting->waiting(); }

    // Another object of this process on the same file may hold writes waiting in the
    // group: they are flushed before this one reads or writes the file.
    void settleOthers()
    {
        if (detail::groupHasWaiting())
            detail::flushOthersOf(canonical, waiting.get());
    }

    void releaseRecordLock()
    {
        if (lockedRecord != 0) {
            files[0]->unlock(dbf::recordLockOffset(lockedRecord), 1);
            lockedRecord = 0;
        }
    }

    void syncPoint(std::chrono::milliseconds wait)
    {
        if (!journal)
            return;
        settleOthers();
        if (waiting)
            waiting->flush();
        WriteLocks locks(files, wait);
        journal->commit();
        journal->checkpoint();
    }

    // Under the write locks: finishes what a writer that died left in the journal;
    // on opening, after a power cut, writes again everything since the last sync point.
    void recoverIfNeeded(bool opening)
    {
        if (!journal->changedElsewhere())
            return;
        const bool all = opening && journal->writtenBeforeBoot();
        if (journal->recover(all) && all)
            journal->checkpoint();
    }

    // Under the write locks, after opening: the last records are in every tag; a
    // crash of a program that keeps no journal may have left them out.
    void repairTail();
    void repairTailKeys();
    void holdBack(bool hold)
    {
        for (auto &f : files)
            if (f)
                f->setHoldBack(hold);
    }
    // Runs change with every write held back, then writes them as one journal entry;
    // when change fails, nothing of it reaches the files.
    template <class F>
    void journalled(F &&change)
    {
        holdBack(true);
        try {
            change();
            table->flush();
            journal->commit();
        } catch (...) {
            for (auto &f : files)
                if (f)
                    f->discardPending();
            holdBack(false);
            throw;
        }
        holdBack(false);
        if (journal->size() > kJournalCheckpointBytes)
            journal->checkpoint();
    }

    // In a write group: runs change with every write held back and leaves them
    // waiting for the group's flush; when change fails, only its own writes go.
    template <class F>
    void grouped(F &&change)
    {
        std::vector<dbf::JournaledFile::Mark> marks;
        for (auto &f : files)
            marks.push_back(f ? f->mark() : dbf::JournaledFile::Mark {});
        holdBack(true);
        try {
            change();
            table->flush();
        } catch (...) {
            for (std::size_t i = 0; i < files.size(); ++i)
                if (files[i])
                    files[i]->discardPendingAfter(marks[i]);
            holdBack(false);
            throw;
        }
        holdBack(false);
        if (waiting->bytes() > kJournalCheckpointBytes) {
            waiting->flush();
            WriteLocks locks(files, lockWait);
            journal->checkpoint();
        }
    }

    // The accounting package (or another object here) may have written the files
    // since our last look: pages kept from before must neither be read nor written
    // back over its changes. Moves to a new place also forget the records read ahead.
    void refresh(bool dropWindow)
    {
        settleOthers();
        bool changed = false;
        for (auto &index : indexes)
            changed = index->refresh() || changed;
        table->refresh(dropWindow || changed);
    }
    // Before a step: only the current order's file is read on the way (the others
    // are looked at again before any write), and a physical scan reads no index.
    void refreshForStep()
    {
        settleOthers();
        if (tag && tag->file().refresh())
            table->refresh(true);
    }

    // Blank record with the key values of the current order's leading fields.
    std::string searchKey(const QVariantList &values) const;
    void syncFromCursor()
    {
        atEnd = cursor->eof();
        if (!atEnd)
            table->goTo(cursor->recno());
    }
    bool acceptedPhysical() const
    {
        if (table->eof())
            return true;
        return !physicalFilter || physicalFilter->test(table->recordBytes());
    }
    void settlePhysical(bool forward)
    {
        while (!table->eof() && !table->bof() && !acceptedPhysical()) {
            if (forward)
                table->next();
            else
                table->prior();
        }
        atEnd = table->eof() || table->bof();
    }
};

void AvaTable::Impl::repairTail()
{
    journalled([&] { repairTailKeys(); });
}

void AvaTable::Impl::repairTailKeys()
{
    const std::uint32_t count = table->recordCount();
    std::vector<std::uint8_t> record;
    for (std::uint32_t r = count > kTailRecords ? count - kTailRecords + 1 : 1; r <= count; ++r) {
        if (!source->readRecord(r, record))
            continue;
        for (auto &index : indexes) {
            for (const auto &tag : index->tags()) {
                if (!tag->unsupportedReason().empty() || !tag->includes(record.data()))
                    continue;
                const std::string key = tag->keyOf(record.data());
                const bool present = tag->isUnique() ? tag->containsKey(key)
                                                     : tag->find(key, r).valid();
                if (!present)
                    tag->insert(key, r);
            }
        }
    }
}

AvaTable::AvaTable(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

AvaTable::~AvaTable() = default;

QString findFileNoCase(const QString &folder, const QString &name)
{
    return paths::findFileNoCase(folder, name);
}

int verifyTable(const QString &folder, const TableDecl &decl, std::ostream &out)
{
    const QString dbfPath = findFileNoCase(folder, QString::fromStdString(decl.fileName()));
    if (dbfPath.isEmpty()) {
        out << "ERREUR table introuvable : " << decl.fileName() << '\n';
        return 2;
    }
    std::vector<std::string> indexes;
    for (const IndexFileDecl &file : decl.indexFiles) {
        const QString path = findFileNoCase(folder, QString::fromStdString(file.fileName));
        indexes.push_back(path.isEmpty() ? QDir(folder).filePath(QString::fromStdString(file.fileName)).toStdString()
                                         : path.toStdString());
    }
    if (indexes.empty())
        return dbf::runDbfCheck(dbfPath.toStdString(), out);
    return dbf::runDbfCheck(dbfPath.toStdString(), out, indexes);
}

int repairTable(const QString &folder, const TableDecl &decl, std::ostream &out)
{
    const QString dbfPath = findFileNoCase(folder, QString::fromStdString(decl.fileName()));
    if (dbfPath.isEmpty()) {
        out << "ERREUR table introuvable : " << decl.fileName() << '\n';
        return 2;
    }
    std::vector<dbf::IndexRebuild> files;
    for (const IndexFileDecl &file : decl.indexFiles) {
        const QString path = findFileNoCase(folder, QString::fromStdString(file.fileName));
        dbf::IndexRebuild rebuild{std8(path.isEmpty() ? QDir(folder).filePath(
                                                            QString::fromStdString(file.fileName))
                                                      : path),
                                  {}};
        for (const TagDecl &t : file.tags)
            rebuild.tags.push_back({t.name, t.expression, t.forExpression, t.descending, t.unique});
        files.push_back(std::move(rebuild));
    }
    if (files.empty())
        return dbf::runDbfRepair(std8(dbfPath), out);
    return dbf::repairIndexes(std8(dbfPath), files, dbf::Collation::Ansi, out);
}

std::unique_ptr<AvaTable> AvaTable::open(const QString &folder, const QString &name, bool readOnly)
{
    const TableDecl *decl = table(std8(name));
    if (!decl)
        throw UserError(QStringLiteral("Table AVANTAGE inconnue : %1").arg(name));
    return open(folder, *decl, readOnly);
}

std::unique_ptr<AvaTable> AvaTable::open(const QString &folder, const TableDecl &decl, bool readOnly)
{
    const QString dbfPath = findFileNoCase(folder, QString::fromStdString(decl.fileName()));
    if (dbfPath.isEmpty()) {
        throw UserError(QStringLiteral("La table « %1 » est introuvable dans le dossier « %2 ».")
                            .arg(QString::fromStdString(decl.fileName()), paths::native(folder)));
    }
    auto impl = std::make_unique<Impl>();
    impl->path = dbfPath;
    impl->readOnly = readOnly;
    impl->canonical = std8(QFileInfo(dbfPath).canonicalFilePath());
    engine([&] {
        // Writes of this process still waiting on the file: on disk before we look.
        impl->settleOthers();
        auto tableFile = std::make_shared<dbf::JournaledFile>(std8(dbfPath), readOnly);
        impl->files.push_back(tableFile);
        std::uint8_t type = 0;
        tableFile->read(0, &type, 1);
        const std::string memoPath = dbf::findMemoFile(std8(dbfPath), type == 0x83);
        impl->files.push_back(memoPath.empty() ? nullptr
                                               : std::make_shared<dbf::JournaledFile>(memoPath, readOnly));
        std::vector<QString> indexPaths;
        for (const IndexFileDecl &file : decl.indexFiles) {
            const QString indexPath = findFileNoCase(folder, QString::fromStdString(file.fileName));
            if (indexPath.isEmpty()) {
                throw UserError(QStringLiteral("Le fichier d'index « %1 » de la table « %2 » est "
                                               "introuvable.")
                                    .arg(QString::fromStdString(file.fileName),
                                         QString::fromStdString(decl.fileName())));
            }
            impl->files.push_back(std::make_shared<dbf::JournaledFile>(std8(indexPath), readOnly));
        }
        std::optional<WriteLocks> locks;
        if (!readOnly) {
            impl->journal = std::make_shared<dbf::WriteJournal>(std8(dbfPath) + ".ljr", impl->files);
            impl->waiting = std::make_shared<WaitingWrites>(impl->canonical, impl->files, impl->journal);
            locks.emplace(impl->files, impl->lockWait);
            impl->recoverIfNeeded(true);
        }
        impl->table = dbf::DbfTable::open(tableFile->device(tableFile),
                                          impl->files[1] ? impl->files[1]->device(impl->files[1]) : nullptr);
        impl->source = std::make_unique<FileRecordSource>(tableFile, *impl->table);
        for (std::size_t i = 2; i < impl->files.size(); ++i) {
            dbf::CdxOpenOptions options;
            options.readOnly = readOnly;
            options.tablePath = std8(dbfPath);
            // The package's own order for text keys: never guessed from a few keys.
            options.collation = dbf::Collation::Ansi;
            auto index = dbf::CdxFile::open(impl->files[i]->device(impl->files[i]),
                                            impl->table->layout(), options);
            index->setRecordSource(impl->source.get());
            impl->table->addObserver(index.get());
            impl->indexes.push_back(std::move(index));
        }
        if (!readOnly)
            impl->repairTail();
    });
    std::unique_ptr<AvaTable> t(new AvaTable(std::move(impl)));
    t->setOrder(QString::fromStdString(decl.defaultOrder));
    t->first();
    return t;
}

QString AvaTable::fileName() const
{
    return d->path;
}

void AvaTable::setOrder(const QString &tagName)
{
    d->cursor.reset();
    d->tag = nullptr;
    if (tagName.isEmpty())
        return;
    for (auto &index : d->indexes) {
        if (dbf::CdxTag *t = index->tag(std8(tagName))) {
            d->tag = t;
            break;
        }
    }
    if (!d->tag) {
        throw UserError(QStringLiteral("L'ordre « %1 » n'existe pas pour la table « %2 ».")
                            .arg(tagName, paths::native(d->path)));
    }
    d->cursor = std::make_unique<dbf::CdxCursor>(*d->tag, d->source.get());
    d->cursor->setHideDeleted(true);
    if (!d->filterText.empty())
        engine([&] { d->cursor->setFilter(d->filterText); });
}

QString AvaTable::order() const
{
    return d->tag ? QString::fromStdString(d->tag->name()) : QString();
}

bool AvaTable::first()
{
    return engine([&] {
        d->refresh(true);
        if (d->cursor) {
            d->cursor->first();
            d->syncFromCursor();
        } else {
            d->table->first();
            d->settlePhysical(true);
        }
        return !d->atEnd;
    });
}

bool AvaTable::last()
{
    return engine([&] {
        d->refresh(true);
        if (d->cursor) {
            d->cursor->last();
            d->syncFromCursor();
        } else {
            d->table->last();
            d->settlePhysical(false);
        }
        return !d->atEnd;
    });
}

bool AvaTable::next()
{
    return engine([&] {
        d->refreshForStep();
        if (d->atEnd)
            return false;
        if (d->cursor) {
            d->cursor->next();
            d->syncFromCursor();
        } else {
            d->table->next();
            d->settlePhysical(true);
        }
        return !d->atEnd;
    });
}

bool AvaTable::prior()
{
    return engine([&] {
        d->refreshForStep();
        if (d->cursor) {
            d->cursor->prev();
            d->syncFromCursor();
        } else {
            d->table->prior();
            d->settlePhysical(false);
        }
        return !d->atEnd;
    });
}

bool AvaTable::eof() const
{
    return d->atEnd;
}

quint32 AvaTable::recno() const
{
    return d->atEnd ? 0 : d->table->recno();
}

void AvaTable::goTo(quint32 recno)
{
    engine([&] {
        d->refresh(true);
        d->table->goTo(recno);
        d->atEnd = false;
    });
}

quint32 AvaTable::recordCount() const
{
    return d->table->recordCount();
}

std::string AvaTable::Impl::searchKey(const QVariantList &values) const
{
    const dbf::RecordLayout &layout = table->layout();
    const auto fields = expressionFields(tag->keyExpression(), layout);
    if (values.size() > static_cast<qsizetype>(fields.size())) {
        throw UserError(QStringLiteral("Trop de valeurs de clé pour l'ordre « %1 ».")
                            .arg(QString::fromStdString(tag->name())));
    }
    std::vector<std::uint8_t> record(layout.recordLength, ' ');
    for (const dbf::FieldInfo &f : layout.fields) {
        if (!(f.type == 'C' || f.type == 'N' || f.type == 'F' || f.type == 'L' || f.type == 'D'))
            std::memset(record.data() + f.offset, 0, f.length);
    }
    std::size_t prefix = tag->isNullable() ? 1 : 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const dbf::FieldInfo &f = *fields[static_cast<std::size_t>(i)];
        std::uint8_t *at = record.data() + f.offset;
        const QVariant &v = values[i];
        std::string bytes;
        switch (f.type) {
        case 'N':
        case 'F':
            if (!dbf::formatNumericText(v.toDouble(), f.length, f.decimals, bytes))
                throw UserError(QStringLiteral("Valeur de clé hors limites : %1").arg(v.toString()));
            break;
        case 'D':
            bytes = v.toString().remove(QLatin1Char('/')).remove(QLatin1Char('-')).toStdString();
            break;
        case 'L':
            bytes = v.toBool() ? "T" : "F";
            break;
        case 'I': {
            const std::int32_t n = v.toInt();
            std::memcpy(at, &n, 4);
            break;
        }
        default:
            bytes = dbf::utf8ToCodePage(v.toString().toStdString(), layout.codePageByte);
            break;
        }
        // Cut to the field, a longer value would find the record of a shorter one.
        if (f.type != 'I' && bytes.size() > f.length) {
            throw UserError(QStringLiteral("Valeur de clé trop longue pour « %1 » : %2")
                                .arg(QString::fromStdString(f.name), v.toString()));
        }
        if (f.type != 'I')
            std::memcpy(at, bytes.data(), bytes.size());
        // The key's leading part covers the fields given; a field inside a function
        // such as STR() or DTOS() keeps its own width, close enough for the
        // concatenated keys the program searches on.
        prefix += f.type == 'D' ? 8 : f.length;
    }
    std::string key = tag->keyOf(record.data());
    if (prefix < key.size())
        key.resize(prefix);
    return key;
}

bool AvaTable::findKey(const QVariantList &keyValues)
{
    if (!d->cursor)
        throw UserError(QStringLiteral("Aucun ordre courant pour chercher une clé."));
    return engine([&] {
        d->refresh(true);
        const bool found = d->cursor->seek(d->searchKey(keyValues), false);
        d->syncFromCursor();
        return found && !d->atEnd;
    });
}

bool AvaTable::findNearest(const QVariantList &keyValues)
{
    if (!d->cursor)
        throw UserError(QStringLiteral("Aucun ordre courant pour chercher une clé."));
    return engine([&] {
        d->refresh(true);
        const bool found = d->cursor->seek(d->searchKey(keyValues), true);
        d->syncFromCursor();
        return found;
    });
}

void AvaTable::setRange(const QVariantList &low, const QVariantList &high)
{
    if (!d->cursor)
        throw UserError(QStringLiteral("Aucun ordre courant pour limiter les clés."));
    engine([&] {
        d->refresh(true);
        d->cursor->setScope(d->searchKey(low), d->searchKey(high));
        d->cursor->first();
        d->syncFromCursor();
    });
}

void AvaTable::cancelRange()
{
    if (d->cursor)
        d->cursor->clearScope();
}

void AvaTable::setFilter(const QString &expression)
{
    engine([&] {
        d->filterText = std8(expression);
        d->physicalFilter = dbf::Expression::compile(d->filterText, d->table->layout());
        if (d->cursor)
            d->cursor->setFilter(d->filterText);
    });
    first();
}

void AvaTable::clearFilter()
{
    d->filterText.clear();
    d->physicalFilter.reset();
    if (d->cursor)
        d->cursor->clearFilter();
}

bool AvaTable::hasField(const QString &field) const
{
    return d->table->fieldIndex(std8(field)) >= 0;
}

QString AvaTable::text(const QString &field) const
{
    return engine([&] { return QString::fromStdString(d->table->getString(std8(field))); });
}

double AvaTable::number(const QString &field) const
{
    return engine([&] { return d->table->getDouble(std8(field)); });
}

qint64 AvaTable::integer(const QString &field) const
{
    return engine([&] { return static_cast<qint64>(d->table->getInt(std8(field))); });
}

bool AvaTable::flag(const QString &field) const
{
    return engine([&] { return d->table->getBool(std8(field)); });
}

void AvaTable::append()
{
    engine([&] {
        d->refresh(false);
        d->table->beginAppend();
    });
}

void AvaTable::edit()
{
    if (d->atEnd)
        throw UserError(QStringLiteral("Aucun enregistrement courant à modifier dans « %1 ».")
                            .arg(paths::native(d->path)));
    engine([&] {
        // The record lock keeps a second writer off this record until post or cancel.
        if (!d->readOnly) {
            const std::uint32_t recno = d->table->recno();
            if (d->lockedRecord != recno) {
                d->releaseRecordLock();
                if (!dbf::lockWithin(*d->files[0], dbf::recordLockOffset(recno), 1, d->lockWait))
                    throw UserError(busyMessage(d->path));
                d->lockedRecord = recno;
            }
        }
        try {
            // A writer that died half-way may have left this very record's change in
            // the journal: finish it before reading the record we are to change.
            d->settleOthers();
            if (d->journal && !d->holdingGroupLocks() && d->journal->changedElsewhere()) {
                WriteLocks locks(d->files, d->lockWait);
                d->recoverIfNeeded(false);
                d->refresh(true);
            }
            d->table->beginEdit();
        } catch (...) {
            d->releaseRecordLock();
            throw;
        }
    });
}

void AvaTable::setValue(const QString &field, const QVariant &value)
{
    engine([&] {
        const std::string name = std8(field);
        switch (value.typeId()) {
        case QMetaType::Bool:
            d->table->setBool(name, value.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            d->table->setInt(name, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            d->table->setDouble(name, value.toDouble());
            break;
        default: {
            const QString text = value.toString();
            const int index = d->table->fieldIndex(name);
            const bool memo = index >= 0
                              && d->table->layout().fields[static_cast<std::size_t>(index)].type == 'M';
            if (!memo && hasControlCharacter(text)) {
                throw UserError(QStringLiteral("Le champ « %1 » de la table « %2 » ne peut pas "
                                               "contenir de saut de ligne ni de caractère de "
                                               "contrôle.")
                                    .arg(field, QFileInfo(d->path).fileName()));
            }
            d->table->setString(name, std8(text));
            break;
        }
        }
    });
}

void AvaTable::post()
{
    engine([&] {
        if (d->journal && WriteGroup::active()) {
            if (!d->holdingGroupLocks()) {
                d->settleOthers();
                d->waiting->locks.emplace(d->files, d->lockWait);
                try {
                    d->recoverIfNeeded(false);
                } catch (...) {
                    d->waiting->locks.reset();
                    throw;
                }
                detail::joinGroup(d->waiting);
            }
            d->refresh(false);
            d->grouped([&] { d->table->post(); });
        } else if (d->journal) {
            WriteLocks locks(d->files, d->lockWait);
            d->recoverIfNeeded(false);
            d->refresh(false);
            d->journalled([&] { d->table->post(); });
        } else {
            d->table->post();  // refused by the engine: opened read-only
        }
        d->releaseRecordLock();
        const std::uint32_t written = d->table->recno();
        d->atEnd = false;
        if (d->cursor) {
            // Stand on the record just written, in the current order: one descent to
            // its own entry, however many records share its key. A record the order
            // leaves out (FOR clause, scope, filter) stays current in physical terms.
            const std::uint8_t *bytes = d->table->recordBytes();
            if (d->tag->includes(bytes) && d->cursor->seekEntry(d->tag->keyOf(bytes), written)) {
                d->syncFromCursor();
            } else {
                d->table->goTo(written);
                d->atEnd = false;
            }
        }
    });
}

void AvaTable::cancel()
{
    engine([&] { d->table->cancel(); });
    d->releaseRecordLock();
}

void AvaTable::sync()
{
    engine([&] {
        // The operation's sync point: every table's waiting writes, then this table's files.
        if (WriteGroup::active())
            WriteGroup::flush();
        d->syncPoint(d->lockWait);
    });
}

void AvaTable::setLockWait(int milliseconds)
{
    d->lockWait = std::chrono::milliseconds(milliseconds);
}

quint64 AvaTable::recordsReadThroughOrders() const
{
    return d->source ? d->source->reads : 0;
}

dbf::DbfTable &AvaTable::dbf()
{
    return *d->table;
}

}  // namespace lumbra::avantage
