#pragma once

// Every file the program writes for the user (PDF, deposit file, template) goes through
// OutputFile: the target is checked against the installation's own files, the content
// goes to a temporary file beside the target, and only a complete, flushed file
// replaces it. A clerk who types the pay database as the PDF's name, or whose disk is
// full, loses nothing.

#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

namespace lumbra {

/// The files of an installation that no output may replace.
struct InstallationFiles {
    QString payDatabase;        ///< SQLite file; its "-journal", "-wal", "-shm" too
    QString geomaticsDatabase;  ///< same
    QStringList avantageFolders;  ///< company folder and root: tables, indexes, memos, journals
    QStringList switchFolders;    ///< where configuration and switch files are looked for
    QString configFile;           ///< the configuration read at start (any name)

    /// The installation of the process settings, the program's folder and the
    /// current folder.
    static InstallationFiles current();
};

/// The French refusal when `target` must not receive an output: a file of the
/// installation named directly, through a link or under another case in an AVANTAGE
/// folder, or a folder. Empty when the target may be written.
QString outputTargetRefusal(const QString &target, const InstallationFiles &installation);

/// One output being written. The constructor checks the target and opens a temporary
/// file in the target's folder; the content is written to device(); commit() flushes
/// it to the disk and renames it over the target. Destroyed without commit, or when
/// commit fails, the temporary is removed and the target is as it was.
class OutputFile {
public:
    /// Throws UserError (French) when the target is refused or the temporary cannot
    /// be created.
    explicit OutputFile(const QString &target,
                        const InstallationFiles &installation = InstallationFiles::current());
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    /// Where the content goes. A failed write is remembered even when the writer
    /// (QPdfWriter) ignores it, and makes commit() fail.
    QIODevice *device();
    /// The absolute path of the target.
    QString target() const;

    /// Flushes and syncs the temporary, then renames it over the target. Throws
    /// UserError ("Le disque est plein : …" on a full disk) and leaves no temporary.
    void commit();

    /// Tests only: every output written after this call fails as a full disk once it
    /// holds `bytes` bytes; a negative value ends the simulation.
    static void simulateFullDiskAfter(qint64 bytes);

private:
    class Device;
    [[noreturn]] void fail(int error, const QString &step);

    QString target_;
    std::unique_ptr<Device> device_;
    bool committed_ = false;
};

/// Writes `bytes` to `target` through an OutputFile. Throws UserError.
void writeOutputFile(const QString &target, const QByteArray &bytes,
                     const InstallationFiles &installation = InstallationFiles::current());

}  // namespace lumbra
