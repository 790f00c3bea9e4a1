#pragma once

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <memory>

namespace lumbra::avantage {

/// Read-only SQL on the DBF tables of a folder. Each table a statement names is copied
/// into a private in-memory database, with only the columns the statement names (all of
/// them for "*" or NATURAL JOIN), straight from the file through an SQLite virtual table;
/// the SELECT then runs there with its values bound. A copy is reused while the file's
/// content is unchanged (size and a signature of its bytes: an edit in place that keeps
/// the size and the time is seen) and the columns asked for are in it; queries still open
/// keep the rows they had. Deleted records are left out; text loses its trailing blanks.
class FolderSql {
public:
    explicit FolderSql(const QString &folder);
    ~FolderSql();
    FolderSql(const FolderSql &) = delete;
    FolderSql &operator=(const FolderSql &) = delete;

    const QString &folder() const { return folder_; }

    /// Runs a SELECT with values bound to its "?" in order. Anything but a SELECT
    /// is refused. Throws UserError (French) on failure. The query is valid while
    /// this object lives.
    QSqlQuery select(const QString &sql, const QVariantList &values = {});

    /// Work done since construction, for tests and benchmarks: copies made, field values
    /// copied, and SQL statements the connection started (the loader's and the callers').
    struct Work {
        int copies = 0;
        std::int64_t values = 0;
        std::int64_t statements = 0;
    };
    const Work &work() const { return *work_; }

    struct Source;  ///< internal: what the loader's virtual table reads

private:
    struct Wanted;
    void load(const QString &table, const QString &file, const Wanted &wanted);
    void run(const QString &statement, const QString &file);
    void dropStale();

    QString folder_;
    QString connection_;
    std::unique_ptr<Source> source_;
    std::unique_ptr<Work> work_;      ///< counted by SQLite callbacks: stable address

    struct Loaded {
        qint64 size = -1;
        std::uint64_t signature = 0;
        QStringList fields;  ///< every field of the file, upper case
        QSet<QString> columns;  ///< the fields copied
        QString data;  ///< table holding the rows, under a view named as the file
    };
    QHash<QString, Loaded> loaded_;
    /// Copies replaced while a query still read them, dropped once it is done.
    QStringList stale_;
    int generation_ = 0;
};

}  // namespace lumbra::avantage
