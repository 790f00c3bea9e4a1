/*
 * Writes the program's output files so that an output never falls on a file of the installation
 * and no half-written file is left behind. outputTargetRefusal checks a target three ways: by its
 * name, by the name its link points to, and by device and inode against every existing
 * installation file that guardedFiles gathers. OutputFile writes into a hidden temporary in the
 * target's folder, and only commit flushes, syncs and renames it over the target, so the target
 * changes in one step. Write failures, real or simulated through simulateFullDiskAfter, end in a
 * French UserError that tells a full disk apart from other errors.
 */
#include "app/output_file.h"
#include "app/text.h"

#include "app/config_file.h"
#include "app/disk_sync.h"
#include "app/errors.h"
#include "app/installation_switches.h"
#include "app/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumbra {

namespace {

Q_LOGGING_CATEGORY(outputLog, "lumbra.output")

QString shown(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

/// Files the program reads its configuration and switches from, in whatever folder:
/// an output never takes one of these names.
QStringList settingFileNames()
{
    QStringList names{QString::fromLatin1(kConfigFileName), QStringLiteral("RBuilder.ini")};
    // The switches are listed one by one, so a new SwitchFile value is guarded only once it is
    // added here.
    for (SwitchFile f : {SwitchFile::LumbraIni, SwitchFile::LumbraVac, SwitchFile::LumbraVacCour,
                         SwitchFile::VkIni, SwitchFile::FicheLiv, SwitchFile::Remarque,
                         SwitchFile::NoLiveUpdate})
        names << switchFileName(f);
    return names;
}

/// What AVANTAGE keeps in its folders: tables, indexes, memos, and our write journals
/// ("EMPLOY.DBF.ljr").
const char *const kAvantageSuffixes[] = {".dbf", ".cdx", ".fpt", ".dbt", ".ljr"};

/// What SQLite keeps beside a database.
const char *const kDatabaseSuffixes[] = {"", "-journal", "-wal", "-shm"};

// Device and inode together identify a file whatever path reaches it, so a hard link or another
// spelling of a guarded path compares equal.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};

/// The identity of an existing file (links followed); nothing when there is none.
std::optional<FileId> fileId(const QString &path)
{
    struct stat st {};
    // stat follows symbolic links, so a link gets its target's identity. A guarded file that does
    // not exist gives nothing and never equals the target's identity, which is always present when
    // compared.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

/// The real path of an existing folder, else the folder as given, made absolute.
QString realFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isAvantageFileName(const QString &name)
{
    for (const char *s : kAvantageSuffixes) {
        if (name.endsWith(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

/// One file of the installation an output could fall on.
struct Guarded {
    QString path;
    QString what;  ///< French, after "fait partie de l'installation ("
};

/// Every existing file of the installation, for the comparison by identity (hard or
/// symbolic links, another spelling of the path).
QList<Guarded> guardedFiles(const InstallationFiles &inst)
{
    QList<Guarded> files;
    auto database = [&](const QString &db, const QString &what) {
        if (db.isEmpty())
            return;
        // Each database is guarded together with its -journal, -wal and -shm companions; those
        // that do not exist simply never match.
        for (const char *suffix : kDatabaseSuffixes)
            files.append({db + QLatin1String(suffix), what});
    };
    database(inst.payDatabase, u("base de données de la paie"));
    database(inst.geomaticsDatabase, u("base de données géomatique"));
    if (!inst.configFile.isEmpty())
        files.append({inst.configFile, u("fichier de configuration")});
    for (const QString &folder : inst.switchFolders) {
        if (folder.isEmpty())
            continue;
        for (const QString &name : settingFileNames())
            files.append({QDir(folder).filePath(name), u("fichier de réglage")});
    }
    for (const QString &folder : inst.avantageFolders) {
        if (folder.isEmpty())
            continue;
        // Every file of each AVANTAGE folder is listed, hidden ones included, and kept when its
        // suffix matches, ignoring case; a missing folder lists nothing.
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo &e : entries) {
            if (isAvantageFileName(e.fileName()))
                files.append({e.absoluteFilePath(), u("fichier d'AVANTAGE")});
        }
    }
    return files;
}

/// Why a path (as typed, or what its link resolves to) names a file of the
/// installation; empty when it does not.
QString whatByName(const QFileInfo &file, const InstallationFiles &inst)
{
    const QString name = file.fileName();
    // Setting file names are refused in any folder. AVANTAGE suffixes are refused only in an
    // AVANTAGE folder or a direct subfolder of one, so with the root in avantageFolders, every
    // company folder under it is covered.
    for (const QString &setting : settingFileNames()) {
        if (name.compare(setting, Qt::CaseInsensitive) == 0)
            return u("fichier de réglage");
    }
    const QString folder = realFolder(file.absolutePath());
    const QString parent = realFolder(QFileInfo(folder).absolutePath());
    for (const QString &ava : inst.avantageFolders) {
        // AVANTAGE finds its files under any case: "employ.dbf" is EMPLOY.DBF to it. The
        // root's other folders are the other companies'.
        if (!ava.isEmpty() && (folder == realFolder(ava) || parent == realFolder(ava))
            && isAvantageFileName(name))
            return u("fichier d'AVANTAGE");
    }
    // The target is rebuilt from its real folder and its name as typed, to compare with database
    // and configuration paths resolved the same way. The database comparison ignores case; the
    // configuration one does not.
    const QString path = QDir(folder).filePath(name);
    auto sameDatabase = [&](const QString &db) {
        if (db.isEmpty())
            return false;
        const QString dbPath = QDir(realFolder(QFileInfo(db).absolutePath()))
                                   .filePath(QFileInfo(db).fileName());
        for (const char *suffix : kDatabaseSuffixes) {
            if (path.compare(dbPath + QLatin1String(suffix), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    if (sameDatabase(inst.payDatabase))
        return u("base de données de la paie");
    if (sameDatabase(inst.geomaticsDatabase))
        return u("base de données géomatique");
    if (!inst.configFile.isEmpty()
        && path == QDir(realFolder(QFileInfo(inst.configFile).absolutePath()))
                       .filePath(QFileInfo(inst.configFile).fileName()))
        return u("fichier de configuration");
    for (const char *db : {kPayDatabaseName, kGeomaticsDatabaseName}) {
        // The other companies' databases have the same names.
        for (const char *suffix : kDatabaseSuffixes) {
            if (name.compare(QLatin1String(db) + QLatin1String(suffix), Qt::CaseInsensitive) == 0)
                return u("base de données");
        }
    }
    return {};
}

qint64 &simulatedCapacity()
{
    // Process-wide capacity for the simulated full disk, read by every Device at each write; a
    // negative value means no limit.
    static qint64 bytes = -1;
    return bytes;
}

bool isFullDisk(int error)
{
    // EDQUOT, a reached quota, is reported to the user as a full disk too.
    return error == ENOSPC || error == EDQUOT;
}

}  // namespace

// --- The installation --------------------------------------------------------------

InstallationFiles InstallationFiles::current()
{
    const AppSettings &s = settings();
    // The pay database and the data path's switches are guarded only when a data path is set; the
    // AVANTAGE company folder is guarded with its root. The program's folder is added only when an
    // application object exists, and the working folder always.
    InstallationFiles f;
    if (!s.lumbraDataPath.isEmpty()) {
        f.payDatabase = s.payDatabaseFile();
        f.switchFolders << s.lumbraDataPath;
    }
    if (!s.geomaticsPath.isEmpty())
        f.geomaticsDatabase = s.geomaticsDatabaseFile();
    if (!s.avantagePath.isEmpty())
        f.avantageFolders << s.avantagePath << s.avantageRoot();
    if (QCoreApplication::instance())
        f.switchFolders << QCoreApplication::applicationDirPath();
    f.switchFolders << QDir::currentPath();
    f.configFile = s.configFile;
    return f;
}

QString outputTargetRefusal(const QString &target, const InstallationFiles &inst)
{
    if (target.trimmed().isEmpty())
        return u("Indiquez le nom du fichier à écrire.");
    // A relative target is resolved against the working folder.
    const QFileInfo file(QFileInfo(target).absoluteFilePath());
    if (file.isDir())
        return u("« %1 » est un dossier : indiquez le nom d'un fichier.").arg(shown(target));
    const QString refused =
        u("Le fichier « %1 » fait partie de l'installation (%2) : il n'est pas remplacé. "
          "Choisissez un autre nom de fichier.");
    QString what = whatByName(file, inst);
    // The link's target is tested by name only when the link's own name passed, for example
    // out.pdf linking to a configuration file.
    if (what.isEmpty() && file.isSymLink())
        what = whatByName(QFileInfo(file.symLinkTarget()), inst);
    if (what.isEmpty()) {
        // Runs last, and only for an existing target, because it lists and stats every guarded
        // file.
        if (const std::optional<FileId> id = fileId(file.absoluteFilePath())) {
            for (const Guarded &g : guardedFiles(inst)) {
                if (fileId(g.path) == id) {
                    what = g.what;
                    break;
                }
            }
        }
    }
    if (!what.isEmpty())
        return refused.arg(shown(target), what);
    // The folder is tested after the installation checks, so a setting file name in a missing
    // folder still gets the installation message.
    if (!QFileInfo(file.absolutePath()).isDir()) {
        return u("Le dossier « %1 » n'existe pas : choisissez un dossier existant.")
            .arg(shown(file.absolutePath()));
    }
    return {};
}

// --- The output --------------------------------------------------------------------

/// The temporary file, remembering the first write that failed: QPdfWriter does not
/// look at what its device returns.
class OutputFile::Device : public QTemporaryFile {
public:
    using QTemporaryFile::QTemporaryFile;

    int error = 0;  ///< errno of the first failed write

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        // After a first failure, every later write fails without touching the disk, and the first
        // errno stays for commit. With a simulated capacity of 100 and 80 bytes written, a 30-byte
        // write fails whole with ENOSPC.
        if (error != 0)
            return -1;
        const qint64 capacity = simulatedCapacity();
        if (capacity >= 0 && written_ + length > capacity) {
            error = ENOSPC;
            return -1;
        }
        errno = 0;
        const qint64 n = QTemporaryFile::writeData(data, length);
        // A short write counts as a failure; when errno is 0, EIO is kept instead, so error is
        // never 0 after a failure.
        if (n != length)
            error = errno != 0 ? errno : EIO;
        if (n > 0)
            written_ += n;
        return n;
    }

private:
    qint64 written_ = 0;
};

OutputFile::OutputFile(const QString &target, const InstallationFiles &installation)
    : target_(QFileInfo(target).absoluteFilePath())
{
    if (const QString why = outputTargetRefusal(target, installation); !why.isEmpty())
        throw UserError(why);
    const QFileInfo info(target_);
    // The temporary sits in the target's folder, hidden by its leading dot, so the later rename
    // stays within one file system. QTemporaryFile replaces XXXXXX with a unique part, as in
    // ".report.pdf.a1b2c3.tmp".
    device_ = std::make_unique<Device>(
        QDir(info.absolutePath()).filePath(u(".") + info.fileName() + u(".XXXXXX.tmp")));
    errno = 0;
    if (!device_->open()) {
        // errno is saved before the logging can change it. A full disk gets the full-disk message
        // through fail, which throws; any other error gets the message that the folder does not
        // accept writing.
        const int error = errno;
        qCWarning(outputLog) << "temporary for" << target_ << ":" << device_->errorString();
        device_.reset();
        if (isFullDisk(error))
            fail(error, {});
        throw UserError(u("Le fichier « %1 » ne peut pas être créé : le dossier « %2 » "
                          "n'accepte pas l'écriture. Choisissez un autre dossier.")
                            .arg(shown(target_), shown(info.absolutePath())));
    }
    // The permissions a new file would get, or those of the file it replaces.
    struct stat st {};
    mode_t mode = 0;
    // A replaced file keeps its permission bits. For a new file, umask is read by setting it and
    // restoring it, so 0666 under umask 022 gives 0644.
    if (::stat(QFile::encodeName(target_).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    (void)::fchmod(device_->handle(), mode);
}

OutputFile::~OutputFile() = default;  // the temporary removes itself unless committed

QIODevice *OutputFile::device()
{
    return device_.get();
}

QString OutputFile::target() const
{
    return target_;
}

void OutputFile::fail(int error, const QString &step)
{
    // Only while the temporary still exists is it logged, closed and deleted; the constructor
    // calls this after resetting it, and it then only throws. Every call ends in a throw, and the
    // target is never touched.
    if (device_) {
        qCWarning(outputLog) << "writing" << target_ << "failed at" << step << ":"
                             << std::generic_category().message(error).c_str();
        device_->close();
        device_->remove();
        device_.reset();
    }
    if (isFullDisk(error)) {
        throw UserError(u("Le disque est plein : le fichier « %1 » n'est pas écrit. Libérez "
                          "de l'espace sur le disque ou choisissez un autre dossier, puis "
                          "recommencez.")
                            .arg(shown(target_)));
    }
    throw UserError(u("Le fichier « %1 » n'a pas pu être écrit (erreur d'écriture sur le "
                      "disque) : il n'est pas créé. Vérifiez le disque ou choisissez un autre "
                      "dossier, puis recommencez.")
                        .arg(shown(target_)));
}

void OutputFile::commit()
{
    // Committing twice, or after fail has dropped the device, does nothing.
    if (committed_ || !device_)
        return;
    // The order matters: the remembered write error first, then Qt's buffer is flushed, then the
    // data is synced, and only then comes the rename. So the target name never points at data that
    // is not yet on disk, and any failure before the rename leaves the target as it was.
    if (device_->error != 0)
        fail(device_->error, u("write"));
    errno = 0;
    if (!device_->flush())
        fail(device_->error != 0 ? device_->error : (errno != 0 ? errno : EIO), u("flush"));
    if (diskSyncEnabled() && ::fsync(device_->handle()) != 0)
        fail(errno, u("fsync"));
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(device_->fileName()).toStdString(),
                            QFile::encodeName(target_).toStdString(), ec);
    if (ec)
        fail(ec.value(), u("rename"));
    device_->setAutoRemove(false);
    device_->close();
    committed_ = true;
    // A failure to open or sync the folder is ignored, since the file already stands under its new
    // name.
    if (diskSyncEnabled()) {
        // The new name itself reaches the disk with its folder.
        const int dir = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
    }
}

void OutputFile::simulateFullDiskAfter(qint64 bytes)
{
    // Applies to every OutputFile, open or created later: each one fails once its own writes would
    // pass the given number of bytes.
    simulatedCapacity() = bytes;
}

void writeOutputFile(const QString &target, const QByteArray &bytes,
                     const InstallationFiles &installation)
{
    OutputFile out(target, installation);
    // The return value of write is not checked: a failure is remembered by Device and makes commit
    // throw, and the uncommitted temporary then removes itself when out is destroyed.
    out.device()->write(bytes);
    out.commit();
}

}  // namespace lumbra
