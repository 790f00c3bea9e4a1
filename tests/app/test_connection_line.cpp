/*
 * Tests parseConnectionLine, which reads a blank-separated key=value line into host, port, dbname
 * and user. Quoted values are accepted, and port is 5432 when absent. Each case must also survive
 * a round trip through text(). Bad lines must raise a UserError whose French message names the
 * problem. The configuration file carries the line as a sixth value, which must write and read
 * back, and a password in it must be refused.
 */
#include "app/config_file.h"
#include "app/connection_line.h"
#include "app/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumbra;

namespace {

// Converts from UTF-8 so that accented expectations such as "l'équipe" compare equal to what the
// parser returns.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TEST(ConnectionLine, ReadsTheFourKeys)
{
    struct Case {
        const char *name;
        const char *line;
        // Aggregate order is host, port, dbname, user, as the expectations below list them.
        ConnectionLine expected;
    } cases[] = {
        {"all four", "host=srv port=5433 dbname=korvo user=commis",
         {u("srv"), 5433, u("korvo"), u("commis")}},
        {"port by default, any order, extra blanks", "  user=commis   dbname=korvo host=10.0.0.5 ",
         {u("10.0.0.5"), 5432, u("korvo"), u("commis")}},
        // libpq's quoting: a value with a blank or an apostrophe.
        {"quoted values", "host=srv dbname='paie korvo' user='l\\'équipe'",
         {u("srv"), 5432, u("paie korvo"), u("l'équipe")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each field is checked on its own so that a failure names the field that differs.
        const ConnectionLine got = parseConnectionLine(u(c.line));
        EXPECT_EQ(got.host, c.expected.host);
        EXPECT_EQ(got.port, c.expected.port);
        EXPECT_EQ(got.dbname, c.expected.dbname);
        EXPECT_EQ(got.user, c.expected.user);
        // The written form reads back the same.
        EXPECT_EQ(parseConnectionLine(got.text()), got);
    }
}

TEST(ConnectionLine, RefusesInFrench)
{
    struct Case {
        const char *line;
        // A fragment that the message must contain, not the whole message.
        const char *says;
    } cases[] = {
        {"host=srv dbname=korvo user=commis password=secret", "mot de passe"},
        {"host=srv dbname=korvo user=commis PASSWORD='a b'", "mot de passe"},
        {"host=srv dbname=korvo user=commis passfile=/tmp/p", "mot de passe"},
        {"host=srv dbname=korvo user=commis sslmode=require", "n'est pas un paramètre permis"},
        {"host=srv user=commis", "il manque dbname"},
        {"", "il manque host, dbname, user"},
        {"host=srv dbname=korvo user=commis port=70000", "le port « 70000 »"},
        {"host=srv dbname=korvo user=commis port=abc", "le port « abc »"},
        {"host=srv host=autre dbname=korvo user=commis", "deux fois"},
        {"host=srv dbname='korvo user=commis", "apostrophe"},
        {"host=srv korvo", "nom=valeur"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        try {
            parseConnectionLine(u(c.line));
            ADD_FAILURE() << "accepted";
        } catch (const UserError &e) {
            EXPECT_TRUE(e.message().contains(u(c.says))) << e.message().toStdString();
        }
    }
}

TEST(ConnectionLine, ConfigurationFileCarriesItAndRefusesAPassword)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u("KorvoAppPath.ini"));
    // The sixth value is the PostgreSQL connection line, here without a password.
    ConfigValues values{u("/a/AVA01"), u("/l/01"), u("/g"), u("k"), u("GF"),
                        u("host=srv port=5432 dbname=korvo user=commis")};
    writeConfigFile(file, values);
    EXPECT_EQ(readConfigFile(file), values);

    // An installation on SQLite keeps its ten lines.
    values.postgresConnection.clear();
    // Five header/value pairs make ten newlines, so an empty connection line adds no pair.
    EXPECT_EQ(configFileBytes(values).count('\n'), 10);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The file already holds a [POSTGRESQL] pair from the write above, and this appends another
    // one carrying a password. Reading must then throw a message that points to ~/.pgpass.
    f.write("[POSTGRESQL]\r\nhost=srv dbname=korvo user=commis password=secret\r\n");
    f.close();
    try {
        readConfigFile(file);
        ADD_FAILURE() << "a password in the configuration file was accepted";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().contains(u("~/.pgpass"))) << e.message().toStdString();
    }
}
