/*
 * Checks the path helpers and the file names that `AppSettings` derives from its folders. Inputs
 * may use either separator, and `n` converts each expected value to native separators, so the same
 * comparisons hold on Windows and on Unix.
 */
#include "app/paths.h"
#include "app/settings.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace lumbra;

namespace {
QString n(const char *p)
{
    return QDir::toNativeSeparators(QString::fromUtf8(p));
}
}  // namespace

TEST(Paths, CompanyRulesApplyToTheLastComponent)
{
    // Windows-style values from an old configuration file work on any platform.
    EXPECT_EQ(paths::parentFolder(QStringLiteral("C:\\AVANTAGE\\AVA01")), n("C:/AVANTAGE"));
    // A trailing separator is ignored, so the last real component is the one dropped.
    EXPECT_EQ(paths::parentFolder(QStringLiteral("/srv/ava/AVA01/")), n("/srv/ava"));
    EXPECT_EQ(paths::avantageCompanyFolder(QStringLiteral("/srv/ava"), QStringLiteral("05")),
              n("/srv/ava/AVA05"));
    // Replaces the last 2 characters of the last component: "Lumbra01" becomes "Lumbra02".
    EXPECT_EQ(paths::replaceTail(QStringLiteral("/data/Lumbra01"), 2, QStringLiteral("02")),
              n("/data/Lumbra02"));
    // A component shorter than the tail loses only its own characters.
    EXPECT_EQ(paths::replaceTail(QStringLiteral("/data/X"), 2, QStringLiteral("02")), n("/data/02"));
    // The trailing separator is skipped here too, which gives "07".
    EXPECT_EQ(paths::lastChars(QStringLiteral("/data/Lumbra07/"), 2), QStringLiteral("07"));
}

TEST(Paths, SettingsDeriveTheirFiles)
{
    AppSettings s;
    s.avantagePath = QStringLiteral("/srv/ava/AVA01");
    s.lumbraDataPath = QStringLiteral("/srv/lumbra/01");
    s.geomaticsPath = QStringLiteral("/srv/geo");
    // The AVANTAGE root is the parent of the company folder.
    EXPECT_EQ(s.avantageRoot(), n("/srv/ava"));
    EXPECT_EQ(s.payDatabaseFile(), n("/srv/lumbra/01/MDB/DataLumbra.sqlite"));
    EXPECT_EQ(s.geomaticsDatabaseFile(), n("/srv/geo/MDB/DataKorvo.sqlite"));
    EXPECT_EQ(s.reportTemplateFolder(), n("/srv/lumbra/01/RTM"));
}
