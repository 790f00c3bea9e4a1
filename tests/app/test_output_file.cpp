// OutputFile: outputs never land on a file of the installation, and a failed write
// leaves the target as it was.
#include "app/errors.h"
#include "app/output_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace lumbra {
namespace {

// Converts a UTF-8 literal to QString, so accented French names and messages compare correctly.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

/// A stand-in installation: pay and geomatics databases, an AVANTAGE company with a
/// table, its index and journal, a configuration under another name, a switch file.
class OutputTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below lives inside this temporary folder, which is removed when the fixture
        // ends.
        ASSERT_TRUE(dir_.isValid());
        for (const char *folder :
             {"Lumbra/01/MDB", "Geo/MDB", "AVANTAGE/AVA01", "AVANTAGE/AVA02", "sorties"})
            ASSERT_TRUE(QDir().mkpath(path(folder)));
        // Each file holds the same known text, so the tests can prove that a refused or failed
        // write left it untouched.
        for (const char *file : {"Lumbra/01/MDB/DataLumbra.sqlite", "Geo/MDB/DataKorvo.sqlite",
                                 "AVANTAGE/AVA01/EMPLOY.DBF", "AVANTAGE/AVA01/EMPLOY.CDX",
                                 "AVANTAGE/AVA01/EMPLOY.DBF.ljr", "AVANTAGE/IDENTIF.DBF",
                                 "Lumbra/01/Lumbra.ini", "config-essai.ini", "sorties/ancien.pdf"})
            put(file, "contenu d'origine");
        inst_.payDatabase = path("Lumbra/01/MDB/DataLumbra.sqlite");
        inst_.geomaticsDatabase = path("Geo/MDB/DataKorvo.sqlite");
        // Both the company folder and the AVANTAGE root are listed, so `IDENTIF.DBF` at the root
        // is covered.
        inst_.avantageFolders = {path("AVANTAGE/AVA01"), path("AVANTAGE")};
        inst_.switchFolders = {path("Lumbra/01")};
        inst_.configFile = path("config-essai.ini");
    }

    QString path(const char *relative) const { return dir_.filePath(u(relative)); }
    void put(const char *relative, const char *text)
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A missing file reads as an empty array, so the comparison fails instead of throwing.
    QByteArray content(const char *relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    /// What a folder holds but the files named.
    QStringList leftovers(const char *folder, const QStringList &expected) const
    {
        QStringList names = QDir(path(folder)).entryList(QDir::Files | QDir::Hidden);
        for (const QString &e : expected)
            names.removeAll(e);
        return names;
    }

    QTemporaryDir dir_;
    InstallationFiles inst_;
};

TEST_F(OutputTargets, FilesOfTheInstallationAreRefused)
{
    // A symbolic link, a hard link and a linked folder each point at an installation file under an
    // innocent name. The cases expect them refused under the category of the file they reach.
    ASSERT_EQ(0, ::symlink(QFile::encodeName(path("Lumbra/01/MDB/DataLumbra.sqlite")).constData(),
                           QFile::encodeName(path("sorties/lien.pdf")).constData()));
    ASSERT_EQ(0, ::link(QFile::encodeName(path("AVANTAGE/AVA01/EMPLOY.DBF")).constData(),
                        QFile::encodeName(path("sorties/copie.pdf")).constData()));
    ASSERT_EQ(0, ::symlink(QFile::encodeName(path("Lumbra/01/MDB")).constData(),
                           QFile::encodeName(path("sorties/mdb")).constData()));
    const struct {
        const char *target, *what;
    } cases[] = {
        {"Lumbra/01/MDB/DataLumbra.sqlite", "base de données de la paie"},
        {"Lumbra/01/MDB/DataLumbra.sqlite-wal", "base de données de la paie"},
        {"Geo/MDB/DataKorvo.sqlite", "base de données géomatique"},
        {"AVANTAGE/AVA01/EMPLOY.DBF", "fichier d'AVANTAGE"},
        {"AVANTAGE/AVA01/employ.dbf", "fichier d'AVANTAGE"},  // AVANTAGE ignores case
        {"AVANTAGE/AVA01/EMPLOY.DBF.ljr", "fichier d'AVANTAGE"},
        {"AVANTAGE/AVA01/NOUVEAU.CDX", "fichier d'AVANTAGE"},
        {"AVANTAGE/IDENTIF.DBF", "fichier d'AVANTAGE"},
        {"AVANTAGE/AVA02/EMPLOY.DBF", "fichier d'AVANTAGE"},   // another company's
        {"sorties/DataLumbra.sqlite", "base de données"},      // another company's
        {"config-essai.ini", "fichier de configuration"},
        {"sorties/KorvoAppPath.ini", "fichier de réglage"},  // the name, in any folder
        {"Lumbra/01/lumbra.INI", "fichier de réglage"},
        {"sorties/lien.pdf", "base de données de la paie"},    // a symbolic link to it
        {"sorties/copie.pdf", "fichier d'AVANTAGE"},           // a hard link to it
        {"sorties/mdb/DataLumbra.sqlite", "base de données de la paie"},  // a linked folder
    };
    // Each target must give a refusal that starts with its native path and its category, and
    // writing to it must throw `UserError`.
    for (const auto &c : cases) {
        const QString why = outputTargetRefusal(path(c.target), inst_);
        EXPECT_TRUE(why.startsWith(u("Le fichier « %1 » fait partie de l'installation (%2)")
                                       .arg(QDir::toNativeSeparators(path(c.target)), u(c.what))))
            << c.target << ": " << why.toStdString();
        EXPECT_THROW(writeOutputFile(path(c.target), "%PDF", inst_), UserError) << c.target;
    }
    // After every refusal, the originals still hold their first content.
    EXPECT_EQ(content("Lumbra/01/MDB/DataLumbra.sqlite"), "contenu d'origine");
    EXPECT_EQ(content("AVANTAGE/AVA01/EMPLOY.DBF"), "contenu d'origine");
    // The lower-case name was refused rather than created, so no new file appears beside
    // `EMPLOY.DBF`.
    EXPECT_FALSE(QFile::exists(path("AVANTAGE/AVA01/employ.dbf")));
}

TEST_F(OutputTargets, OtherFilesAreWrittenWhole)
{
    const struct {
        const char *target;
    } cases[] = {
        {"sorties/liste.pdf"},             // new
        {"sorties/ancien.pdf"},            // replaced
        {"AVANTAGE/AVA01/Depot_four.txt"},  // not an AVANTAGE file
        {"Lumbra/01/Depot_sal.txt"},
    };
    for (const auto &c : cases) {
        // An empty refusal means the target is allowed.
        EXPECT_EQ(outputTargetRefusal(path(c.target), inst_), QString()) << c.target;
        writeOutputFile(path(c.target), "nouveau", inst_);
        // The whole new content replaces what was there. For "ancien.pdf", that is the original
        // text.
        EXPECT_EQ(content(c.target), "nouveau") << c.target;
    }
    // Writes leave no extra file in the output folder.
    EXPECT_EQ(leftovers("sorties", {u("liste.pdf"), u("ancien.pdf")}), QStringList());
    EXPECT_TRUE(outputTargetRefusal(path("sorties"), inst_).contains(u("est un dossier")));
    // When the parent folder is missing, the message names that folder, not the file.
    EXPECT_TRUE(outputTargetRefusal(path("absent/x.pdf"), inst_)
                    .startsWith(u("Le dossier « %1 » n'existe pas")
                                    .arg(QDir::toNativeSeparators(path("absent")))));
}

// A full disk gave truncated files that replaced good ones, and no error.
TEST_F(OutputTargets, FullDiskLeavesTheTargetAsItWas)
{
    // Writes fail once 4 bytes have gone out. The payload is longer, so both the existing target
    // and a new one hit the full-disk error.
    OutputFile::simulateFullDiskAfter(4);
    for (const char *target : {"sorties/ancien.pdf", "sorties/nouveau.pdf"}) {
        try {
            writeOutputFile(path(target), "plus de quatre octets", inst_);
            ADD_FAILURE() << "no error for " << target;
        } catch (const UserError &e) {
            EXPECT_EQ(e.message(),
                      u("Le disque est plein : le fichier « %1 » n'est pas écrit. Libérez de "
                        "l'espace sur le disque ou choisissez un autre dossier, puis "
                        "recommencez.")
                          .arg(QDir::toNativeSeparators(path(target))));
        }
    }
    // Turns the simulation off before the checks, so it cannot affect later writes.
    OutputFile::simulateFullDiskAfter(-1);
    EXPECT_EQ(content("sorties/ancien.pdf"), "contenu d'origine");
    // The new target was not created, and no temporary file remains.
    EXPECT_EQ(leftovers("sorties", {u("ancien.pdf")}), QStringList());  // no temporary left
}

TEST_F(OutputTargets, UncommittedOutputLeavesNothing)
{
    {
        // The output is written to and then destroyed without being committed.
        OutputFile out(path("sorties/ancien.pdf"), inst_);
        out.device()->write("abandonné");
    }
    // The original keeps its content, and nothing is left beside it.
    EXPECT_EQ(content("sorties/ancien.pdf"), "contenu d'origine");
    EXPECT_EQ(leftovers("sorties", {u("ancien.pdf")}), QStringList());
}

}  // namespace
}  // namespace lumbra
