#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace lumbra::avantage {

/// Read-only SQL on the DBF tables of a folder: each table a statement names
/// after FROM or JOIN is loaded into a private in-memory database (and loaded
/// again when its file has changed since, queries still open keeping the rows
/// they had), then the SELECT runs there with its values bound. Deleted records are left out; text loses its trailing blanks.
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

private:
    void load(const QString &table, const QString &file);

    QString folder_;
    QString connection_;
    void dropStale();

    struct Loaded {
        qint64 size = -1;
        qint64 modified = -1;
        QString data;  ///< table holding the rows, under a view named as the file
    };
    QHash<QString, Loaded> loaded_;
    /// Copies replaced while a query still read them, dropped once it is done.
    QStringList stale_;
    int generation_ = 0;
};

}  // namespace lumbra::avantage
