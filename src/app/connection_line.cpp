/*
 * Converts the PostgreSQL connection line of the configuration file into a ConnectionLine and
 * back. parseConnectionLine reads one key=value word at a time, where a value is either bare up to
 * the next blank or in single quotes with backslash escapes. It refuses, with a French UserError,
 * a password, a repeated or unknown key, a missing required key or a port outside 1 to 65535.
 * ConnectionLine::text writes the four keys in a fixed order, quoting each value that is empty or
 * holds a space, a quote or a backslash.
 */
#include "app/connection_line.h"

#include "app/errors.h"

#include <QStringList>

namespace lumbra {

namespace {

// Backslashes are doubled before quotes are escaped, so the backslash added before a quote is not
// doubled again. Example: O'Brien becomes 'O\'Brien', a\b becomes 'a\\b', and an empty value
// becomes '', which the parser reads back as empty.
QString quotedIfNeeded(const QString &value)
{
    if (!value.isEmpty() && !value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('\''))
        && !value.contains(QLatin1Char('\\')))
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Every refusal of the parser goes through here, so its messages share one French prefix; it
// always throws.
[[noreturn]] void refuse(const QString &why)
{
    throw UserError(QStringLiteral("Ligne de connexion PostgreSQL refusée : %1").arg(why));
}

}  // namespace

QString ConnectionLine::text() const
{
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(quotedIfNeeded(host))
        .arg(port)
        .arg(quotedIfNeeded(dbname), quotedIfNeeded(user));
}

ConnectionLine parseConnectionLine(const QString &line)
{
    ConnectionLine c;
    bool portGiven = false;
    QStringList seen;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        // An empty or all-blank line ends the loop at once, and the check below then refuses it
        // for missing host, dbname and user.
        while (i < n && line[i].isSpace())
            ++i;
        if (i >= n)
            break;
        const qsizetype eq = line.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            refuse(QStringLiteral("« %1 » n'est pas de la forme nom=valeur.").arg(line.mid(i).trimmed()));
        const QString key = line.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && line[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && line[i] == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            for (; i < n; ++i) {
                if (line[i] == QLatin1Char('\\') && i + 1 < n) {
                    value += line[++i];
                } else if (line[i] == QLatin1Char('\'')) {
                    closed = true;
                    ++i;
                    break;
                } else {
                    value += line[i];
                }
            }
            if (!closed)
                refuse(QStringLiteral("une apostrophe n'est pas fermée."));
        } else {
            while (i < n && !line[i].isSpace())
                value += line[i++];
        }
        // The password test uses the lowercased key and runs before the duplicate test, so
        // PASSWORD, or a password given twice, still gets the password message.
        const QString lower = key.toLower();
        // The password stays out of the configuration file, which every clerk of the
        // office can read.
        if (lower == QLatin1String("password") || lower == QLatin1String("passfile"))
            refuse(QStringLiteral("elle contient un mot de passe. Le mot de passe se met dans le "
                                  "fichier ~/.pgpass de l'utilisateur (ou dans celui que nomme "
                                  "la variable PGPASSFILE), jamais dans le fichier de "
                                  "configuration."));
        if (seen.contains(lower))
            refuse(QStringLiteral("« %1 » est donné deux fois.").arg(key));
        seen << lower;
        if (lower == QLatin1String("host")) {
            c.host = value;
        } else if (lower == QLatin1String("dbname")) {
            c.dbname = value;
        } else if (lower == QLatin1String("user")) {
            c.user = value;
        } else if (lower == QLatin1String("port")) {
            // ok is false for text that toInt cannot read whole, such as 5432x or an empty value;
            // 0 and 70000 do read but fail the range.
            bool ok = false;
            c.port = value.toInt(&ok);
            if (!ok || c.port < 1 || c.port > 65535)
                refuse(QStringLiteral("le port « %1 » n'est pas un numéro de 1 à 65535.").arg(value));
            portGiven = true;
        } else {
            refuse(QStringLiteral("« %1 » n'est pas un paramètre permis (host, port, dbname, "
                                  "user).").arg(key));
        }
    }
    // All missing keys are named at once: a line holding only host=srv is refused with « il manque
    // dbname, user. »
    QStringList missing;
    if (c.host.isEmpty())
        missing << QStringLiteral("host");
    if (c.dbname.isEmpty())
        missing << QStringLiteral("dbname");
    if (c.user.isEmpty())
        missing << QStringLiteral("user");
    if (!missing.isEmpty())
        refuse(QStringLiteral("il manque %1.").arg(missing.join(QStringLiteral(", "))));
    if (!portGiven)
        c.port = 5432;
    return c;
}

}  // namespace lumbra
