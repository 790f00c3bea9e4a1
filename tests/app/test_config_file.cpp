/*
 * Tests the reading and writing of the configuration file, plus the switch files of an
 * installation. readConfigFile turns each bracketed header line and the value line after it into
 * one field of ConfigValues. A case passes only if it yields kExpected, whatever the pair order or
 * line endings, and unknown headers are skipped. writeConfigFile output must read back unchanged
 * with a fixed header order. A missing file must raise a UserError in French. readVkIni and
 * InstallationSwitches look up files in the data folder and the program folder given to them.
 */
#include "app/config_file.h"
#include "app/errors.h"
#include "app/installation_switches.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumbra;

namespace {

// Overwrites any file of that name and returns its full path, so the loop below reuses the one
// file "a.ini" for every case.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Field order follows the header order of the first case: the value under "[PATH AVANTAGE]" is the
// first field and the value under "[CODE GROUPEMENT]" is the last.
const ConfigValues kExpected{QStringLiteral("C:\\AVANTAGE\\AVA01"), QStringLiteral("C:\\Lumbra\\01"),
                             QStringLiteral("C:\\Geo"), QStringLiteral("clé-kizeo"),
                             QStringLiteral("GF")};

}  // namespace

TEST(ConfigFile, ReadsPairsInAnyOrderAndSkipsUnknownHeaders)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"written order",
         "[PATH AVANTAGE]\r\nC:\\AVANTAGE\\AVA01\r\n[PATH LUMBRA]\r\nC:\\Lumbra\\01\r\n"
         "[PATH KORVO GEOMATIQUE]\r\nC:\\Geo\r\n[KIZEO API KEY]\r\nclé-kizeo\r\n"
         "[CODE GROUPEMENT]\r\nGF\r\n"},
        {"other order, unix ends",
         "[CODE GROUPEMENT]\nGF\n[KIZEO API KEY]\nclé-kizeo\n[PATH KORVO GEOMATIQUE]\nC:\\Geo\n"
         "[PATH LUMBRA]\nC:\\Lumbra\\01\n[PATH AVANTAGE]\nC:\\AVANTAGE\\AVA01\n"},
        // The unknown header's value line looks like a header: it must be skipped too.
        {"unknown header skips its value line",
         "[PATH AVANTAGE]\nC:\\AVANTAGE\\AVA01\n[AUTRE]\n[PATH LUMBRA]\n[PATH LUMBRA]\n"
         "C:\\Lumbra\\01\n[PATH KORVO GEOMATIQUE]\nC:\\Geo\n[KIZEO API KEY]\nclé-kizeo\n"
         "[CODE GROUPEMENT]\nGF\n"},
        // Headers compare exactly, case included: a lower-case header is unknown.
        {"case-different header ignored",
         "[path lumbra]\nC:\\ailleurs\n[PATH AVANTAGE]\nC:\\AVANTAGE\\AVA01\n[PATH LUMBRA]\n"
         "C:\\Lumbra\\01\n[PATH KORVO GEOMATIQUE]\nC:\\Geo\n[KIZEO API KEY]\nclé-kizeo\n"
         "[CODE GROUPEMENT]\nGF\n"},
    };
    // Had "[path lumbra]" been taken as known, its value "C:\ailleurs" would differ from kExpected
    // and that case would fail.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readConfigFile(writeFile(dir, QStringLiteral("a.ini"), c.content)), kExpected);
    }
}

TEST(ConfigFile, WriteThenReadKeepsValuesAndOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kConfigFileName));
    writeConfigFile(path, kExpected);
    EXPECT_EQ(readConfigFile(path), kExpected);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Split on '\n' only, so a written "\r\n" leaves '\r' at each line end, which trimmed()
    // removes before comparing.
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Five header/value pairs give indexes 0 to 9, and the fifth header sits at index 8.
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[0].trimmed(), QByteArray("[PATH AVANTAGE]"));
    EXPECT_EQ(lines[8].trimmed(), QByteArray("[CODE GROUPEMENT]"));
}

TEST(ConfigFile, MissingFileIsAFrenchInputOutputError)
{
    QTemporaryDir dir;
    try {
        readConfigFile(dir.filePath(QStringLiteral("absent.ini")));
        // Reached only if readConfigFile returns instead of throwing.
        FAIL() << "no error";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erreur d'entrée/sortie")))
            << e.message().toStdString();
    }
}

TEST(ConfigFile, VkIniFirstLine)
{
    QTemporaryDir dir;
    // The folder is still empty here, so the absence of vk.ini gives nullopt rather than an error.
    EXPECT_EQ(readVkIni(dir.path()), std::nullopt);
    // Only the first line counts, with its "\r\n" ending removed and "ignored" dropped.
    writeFile(dir, QStringLiteral("vk.ini"), "05\r\nignored\r\n");
    EXPECT_EQ(readVkIni(dir.path()), QStringLiteral("05"));
    // The second constructor argument is the program folder, where vk.ini now lies.
    EXPECT_TRUE(InstallationSwitches(QString(), dir.path()).inProgramFolder(SwitchFile::VkIni));
    // With one argument the folder is the data path, and LumbraIni is not there, even though
    // vk.ini is.
    EXPECT_FALSE(InstallationSwitches(dir.path()).inDataPath(SwitchFile::LumbraIni));
}

// Each switch is looked for in the folder its caller names, without regard to case as
// on the Windows installations; an empty folder (no company yet) holds nothing.
TEST(InstallationSwitches, EachFolderIsTestedOnItsOwnWithoutRegardToCase)
{
    QTemporaryDir data;
    QTemporaryDir program;
    writeFile(data, QStringLiteral("LUMBRA_VAC_COUR.INI"), "");
    writeFile(program, QStringLiteral("VK.INI"), "07\r\n");
    const InstallationSwitches switches(data.path(), program.path());
    EXPECT_TRUE(switches.inDataPath(SwitchFile::LumbraVacCour));
    EXPECT_FALSE(switches.inProgramFolder(SwitchFile::LumbraVacCour));
    EXPECT_FALSE(switches.inDataPath(SwitchFile::LumbraVac));
    EXPECT_FALSE(switches.inDataPath(SwitchFile::VkIni));
    EXPECT_EQ(switches.fixedCompany(), QStringLiteral("07"));
    // VK.INI sits in the folder passed here as the data path, so no fixed company is found.
    EXPECT_EQ(InstallationSwitches(program.path()).fixedCompany(), std::nullopt);
    EXPECT_FALSE(InstallationSwitches(QString()).inDataPath(SwitchFile::LumbraVacCour));
    EXPECT_EQ(switchFileName(SwitchFile::NoLiveUpdate), QStringLiteral("Korvo_no_live_update.txt"));
}
