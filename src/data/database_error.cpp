/*
 * Turns SQLite and system failures into French text for the clerk. failureKind reads SQLite's
 * result code and, failing that, looks for known English fragments in the error text;
 * failureAdvice turns a kind into one sentence. databaseErrorMessage first recognises unique and
 * not-null constraint texts, naming the field and, when a record is given, its value; otherwise it
 * uses the kind's advice, or a plain error line. The two throwDatabaseError overloads log the
 * technical text and throw DatabaseFailure carrying both message and kind, while frenchFailureText
 * and userMessage clean the text of other exceptions before it is shown.
 */
#include "data/database_error.h"

#include "data/record.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

#include <sqlite3.h>

#include <new>

namespace lumbra::data {

namespace {

// sqlLog receives failed statements from throwDatabaseError; failureLog receives the technical
// text that frenchFailureText and userMessage take off the screen.
Q_LOGGING_CATEGORY(sqlLog, "lumbra.sql")
Q_LOGGING_CATEGORY(failureLog, "lumbra.errors")

/// "ACTIVITE.CODE_ACT, ACTIVITE.CONTRAT" → {"CODE_ACT", "CONTRAT"}.
QStringList columnsOf(const QString &list)
{
    QStringList out;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        // Keeps what follows the last dot, so " ACTIVITE.CODE_ACT" becomes "CODE_ACT"; a name with
        // no dot is kept whole.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        out << (dot >= 0 ? name.mid(dot + 1) : name);
    }
    return out;
}

QString valueOf(const Record *record, const QString &column)
{
    // With no record the value is empty, which makes the callers fall back to naming only the
    // field.
    return record ? record->value(column).toString().trimmed() : QString();
}

// One English clause a library or the system may write, with the kind it stands for.
struct Fragment {
    const char *text;  // lower case, as SQLite, Qt and the C library write it
    FailureKind kind;
};

// Longest first where one contains another, so that the clause found is the widest.
constexpr Fragment kFragments[] = {
    {"database or disk is full", FailureKind::DiskFull},
    {"no space left on device", FailureKind::DiskFull},
    {"disk quota exceeded", FailureKind::DiskFull},
    {"database schema is locked", FailureKind::Busy},
    {"database table is locked", FailureKind::Busy},
    {"database is locked", FailureKind::Busy},
    {"database is busy", FailureKind::Busy},
    {"attempt to write a readonly database", FailureKind::ReadOnly},
    {"read-only file system", FailureKind::ReadOnly},
    {"database disk image is malformed", FailureKind::Damaged},
    {"file is encrypted or is not a database", FailureKind::Damaged},
    {"file is not a database", FailureKind::Damaged},
    {"no such file or directory", FailureKind::Missing},
    {"unable to open database file", FailureKind::Missing},
    {"permission denied", FailureKind::AccessDenied},
    {"operation not permitted", FailureKind::AccessDenied},
    {"disk i/o error", FailureKind::DiskError},
    {"input/output error", FailureKind::DiskError},
};

/// The first known fragment in text: its kind and where it starts (-1 when none).
std::pair<FailureKind, qsizetype> findFragment(const QString &text)
{
    // The text is lowered once; the fragment that starts earliest wins, and one starting at the
    // same place as an earlier table entry does not replace it, since only a strictly smaller
    // position does.
    const QString lower = text.toLower();
    std::pair<FailureKind, qsizetype> found{FailureKind::None, -1};
    for (const Fragment &f : kFragments) {
        const qsizetype at = lower.indexOf(QLatin1String(f.text));
        if (at >= 0 && (found.second < 0 || at < found.second))
            found = {f.kind, at};
    }
    return found;
}

QString plainDatabaseError()
{
    return QStringLiteral("Erreur de la base de données : l'opération n'a pas été faite. "
                          "Recommencez ; si l'erreur revient, faites vérifier la base de données.");
}

}  // namespace

FailureKind failureKind(const QSqlError &error)
{
    bool ok = false;
    // The code arrives as a string; masking keeps the primary code, so an extended 778
    // (SQLITE_IOERR_WRITE) becomes 10 (SQLITE_IOERR). A non-numeric code leaves ok false and the
    // text decides.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (ok) {
        switch (code) {
        case SQLITE_FULL:
            return FailureKind::DiskFull;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return FailureKind::Busy;
        case SQLITE_READONLY:
            return FailureKind::ReadOnly;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return FailureKind::Damaged;
        case SQLITE_CANTOPEN:
            return FailureKind::Missing;
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return FailureKind::AccessDenied;
        case SQLITE_IOERR:
            // A write that found no room is reported by some systems as an I/O error.
            return failureKind(error.databaseText()) == FailureKind::DiskFull
                ? FailureKind::DiskFull
                : FailureKind::DiskError;
        // Codes not listed here, such as constraint failures, are classified from the full error
        // text instead.
        default:
            break;
        }
    }
    return failureKind(error.text());
}

FailureKind failureKind(const QString &technicalText)
{
    return findFragment(technicalText).first;
}

QString failureAdvice(FailureKind kind)
{
    switch (kind) {
    case FailureKind::None:
        return {};
    case FailureKind::DiskFull:
        return QStringLiteral("Le disque est plein : libérez de l'espace sur le disque des "
                              "données, puis recommencez.");
    case FailureKind::Busy:
        return QStringLiteral("La base de données est occupée par un autre poste ou un autre "
                              "programme : attendez qu'il ait terminé, puis recommencez.");
    case FailureKind::ReadOnly:
        return QStringLiteral("La base de données est en lecture seule : placez-la sur un disque "
                              "où l'on peut écrire ou faites corriger les droits d'accès, puis "
                              "recommencez.");
    case FailureKind::Damaged:
        return QStringLiteral("La base de données est endommagée : restaurez la dernière copie "
                              "de sauvegarde ou faites-la vérifier avant de continuer.");
    case FailureKind::Missing:
        return QStringLiteral("Un fichier ou un dossier est introuvable : vérifiez que le disque "
                              "ou le partage réseau des données est branché, puis recommencez.");
    case FailureKind::AccessDenied:
        return QStringLiteral("L'accès au fichier est refusé : faites corriger les droits "
                              "d'accès, puis recommencez.");
    case FailureKind::DiskError:
        return QStringLiteral("Le disque ou le réseau a fait une erreur de lecture ou "
                              "d'écriture : vérifiez-le, puis recommencez.");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString databaseErrorMessage(const QSqlError &error, const Record *record)
{
    const QString text = error.databaseText();
    // Compiled once; the unique capture runs to the end of the line to keep every column of a
    // composite key, the not-null one stops at the first blank.
    static const QRegularExpression unique(QStringLiteral("UNIQUE constraint failed: ([^\\n]+)"));
    static const QRegularExpression notNull(QStringLiteral("NOT NULL constraint failed: ([^\\s]+)"));
    if (const auto m = unique.match(text); m.hasMatch()) {
        const QStringList columns = columnsOf(m.captured(1));
        // A single-column key reports its value as a code; without a value only the field is
        // named.
        if (columns.size() == 1) {
            const QString value = valueOf(record, columns.first());
            return value.isEmpty()
                ? QStringLiteral("Cette valeur du champ %1 existe déjà.").arg(columns.first())
                : QStringLiteral("Le code %1 existe déjà.").arg(echoed(value));
        }
        // A composite key lists each column with its value in guillemets, the value empty when
        // there is no record.
        QStringList parts;
        for (const QString &c : columns)
            parts << QStringLiteral("%1 « %2 »").arg(c, echoed(valueOf(record, c)));
        return QStringLiteral("Un enregistrement avec %1 existe déjà.")
            .arg(parts.join(QStringLiteral(", ")));
    }
    if (const auto m = notNull.match(text); m.hasMatch())
        return QStringLiteral("Le champ %1 doit être rempli.").arg(columnsOf(m.captured(1)).value(0));
    // Not a constraint failure: the advice of the kind, or the plain error when the kind is None.
    const QString advice = failureAdvice(failureKind(error));
    return advice.isEmpty() ? plainDatabaseError() : advice;
}

void throwDatabaseError(const QSqlError &error, const Record *record)
{
    qCWarning(sqlLog).noquote() << error.text() << "(code" << error.nativeErrorCode() << ")";
    // The kind travels with the exception so a caller can tell, for instance, a busy file from a
    // damaged one.
    throw DatabaseFailure(databaseErrorMessage(error, record), failureKind(error));
}

void throwDatabaseError(const QSqlError &error, const QString &lead)
{
    qCWarning(sqlLog).noquote() << lead << error.text() << "(code" << error.nativeErrorCode() << ")";
    const QString message = databaseErrorMessage(error);
    // An empty lead leaves the message alone; otherwise they are joined by one space.
    throw DatabaseFailure(lead.isEmpty() ? message : lead + QLatin1Char(' ') + message,
                          failureKind(error));
}

QString frenchFailureText(const QString &message)
{
    const auto [kind, at] = findFragment(message);
    if (kind == FailureKind::None)
        return message;
    qCWarning(failureLog).noquote() << message;
    // The technical clause starts after the last " : " or "(" before the fragment;
    // what comes before it is the program's own French lead.
    const qsizetype colon = message.lastIndexOf(QStringLiteral(" : "), at);
    const qsizetype paren = message.lastIndexOf(QLatin1Char('('), at);
    // When neither separator precedes the fragment both positions are -1, the lead is empty and
    // only the advice is returned.
    QString lead = message.left(std::max<qsizetype>(std::max(colon, paren), 0)).trimmed();
    // Trailing colons and periods are dropped so that joining with ". " does not double the
    // punctuation.
    while (lead.endsWith(QLatin1Char(':')) || lead.endsWith(QLatin1Char('.')))
        lead = lead.chopped(1).trimmed();
    const QString advice = failureAdvice(kind);
    return lead.isEmpty() ? advice : lead + QStringLiteral(". ") + advice;
}

QString userMessage(const std::exception &error)
{
    if (const auto *user = dynamic_cast<const UserError *>(&error))
        return frenchFailureText(user->message());
    // Running out of memory gets a fixed line; its what() text is only logged.
    if (dynamic_cast<const std::bad_alloc *>(&error)) {
        qCWarning(failureLog) << error.what();
        return QStringLiteral("La mémoire manque : fermez d'autres programmes, puis recommencez.");
    }
    qCWarning(failureLog).noquote() << error.what();
    // Any other exception's text is read as UTF-8; with no known fragment in it, frenchFailureText
    // returns it unchanged.
    return frenchFailureText(QString::fromUtf8(error.what()));
}

}  // namespace lumbra::data
