/*
 * Finds, reads and decodes report templates by name, preferring the user's file in the RTM folder
 * over a built-in resource. Built-in resources are looked up in a process-wide registry, filled by
 * registerBuiltInTemplate(), keyed by lowercase name and guarded by a mutex, or else at a
 * conventional resource path. readTemplateSource() tries userTemplatePath() and then
 * builtInTemplatePath(), and refuses files that are too large or not valid UTF-8. loadTemplate()
 * passes the text it returns to parseTemplate().
 */
#include "reports/template_store.h"

#include "app/errors.h"
#include "app/settings.h"
#include "reports/report_catalog.h"
#include "reports/template_parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

namespace lumbra::reports {

namespace {

QHash<QString, QString> &registry()
{
    // A function-local static is built on first call, whatever order static initializers run in.
    static QHash<QString, QString> r;
    return r;
}

QMutex &registryMutex()
{
    static QMutex m;
    return m;
}

QString extension()
{
    return QStringLiteral(".rtm");
}

/// The reports one can ask for by name: built-in templates, the program's reports and
/// the templates of the RTM folder, without regard to case, sorted.
QStringList knownReports()
{
    QStringList names;
    {
        QMutexLocker lock(&registryMutex());
        // Copied under the lock, which is released before the slower folder scans.
        names = registry().keys();
    }
    for (const QString &n : registeredReports())
        names.append(n.toLower());
    // Lists both the embedded folder and the user's folder; an empty folder setting is skipped.
    for (const QString &folder : {QStringLiteral(":/reports"), settings().reportTemplateFolder()}) {
        if (folder.isEmpty())
            continue;
        const QStringList files = QDir(folder).entryList(
            {QStringLiteral("*.rtm"), QStringLiteral("*.RTM")}, QDir::Files);
        for (const QString &f : files)
            names.append(QFileInfo(f).completeBaseName().toLower());
    }
    names.sort();
    // A name found in several places ends up as one entry.
    names.removeDuplicates();
    return names;
}

}  // namespace

void registerBuiltInTemplate(const QString &name, const QString &qrcPath)
{
    QMutexLocker lock(&registryMutex());
    registry().insert(name.toLower(), qrcPath);
}

QString builtInTemplatePath(const QString &name)
{
    {
        QMutexLocker lock(&registryMutex());
        // Registered names are looked up lowercased, so any spelling matches.
        const QString p = registry().value(name.toLower());
        if (!p.isEmpty())
            return p;
    }
    // The fallback resource path uses the name exactly as given.
    const QString conventional = QStringLiteral(":/reports/") + name + extension();
    return QFile::exists(conventional) ? conventional : QString();
}

QString userTemplatePath(const QString &name)
{
    const QString folder = settings().reportTemplateFolder();
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    const QString wanted = name + extension();
    // Tries the exact spelling first, then a scan without regard to case, so "rap_depot" also
    // finds "Rap_Depot.rtm".
    if (QFile::exists(dir.filePath(wanted)))
        return dir.filePath(wanted);
    const QStringList files = dir.entryList({QStringLiteral("*.rtm"), QStringLiteral("*.RTM")},
                                            QDir::Files);
    for (const QString &f : files) {
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    }
    return {};
}

QString userTemplateSavePath(const QString &name)
{
    // An existing file keeps its spelling, so saving replaces it rather than adding a second file
    // that differs only in case.
    const QString existing = userTemplatePath(name);
    if (!existing.isEmpty())
        return existing;
    return QDir(settings().reportTemplateFolder()).filePath(name + extension());
}

TemplateSource readTemplateSource(const QString &name)
{
    TemplateSource src;
    src.path = userTemplatePath(name);
    // True only when the file came from the RTM folder; a built-in resource leaves it false.
    src.isUserFile = !src.path.isEmpty();
    if (src.path.isEmpty())
        src.path = builtInTemplatePath(name);
    if (src.path.isEmpty()) {
        const QString folder = settings().reportTemplateFolder();
        const QStringList known = knownReports();
        throw UserError(QStringLiteral("Modèle de rapport introuvable : « %1 » (ni dans le "
                                       "dossier « %2 », ni parmi les modèles du programme). "
                                       "Rapports connus : %3.")
                            .arg(name + extension(), QDir::toNativeSeparators(folder),
                                 known.isEmpty() ? QStringLiteral("aucun")
                                                 : known.join(QStringLiteral(", "))));
    }
    // Refused before reading: a huge file would take memory and time for nothing.
    if (QFileInfo(src.path).size() > kMaxTemplateBytes) {
        throw UserError(QStringLiteral("Modèle de rapport trop volumineux « %1 » : %2 octets, "
                                       "%3 Mio au plus.")
                            .arg(QDir::toNativeSeparators(src.path))
                            .arg(QFileInfo(src.path).size())
                            .arg(kMaxTemplateBytes / (1024 * 1024)));
    }
    QFile f(src.path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw UserError(QStringLiteral("Impossible de lire le modèle de rapport « %1 » : %2")
                            .arg(QDir::toNativeSeparators(src.path), f.errorString()));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decodes all the bytes at once; hasError then reports any invalid UTF-8 sequence anywhere in
    // the file.
    src.text = utf8(f.readAll());
    if (utf8.hasError()) {
        throw UserError(QStringLiteral("Modèle de rapport invalide « %1 » : le texte n'est pas "
                                       "en UTF-8")
                            .arg(QDir::toNativeSeparators(src.path)));
    }
    return src;
}

ReportTemplate loadTemplate(const QString &name)
{
    const TemplateSource src = readTemplateSource(name);
    // Messages name the path with the platform's separators.
    return parseTemplate(src.text, QDir::toNativeSeparators(src.path));
}

}  // namespace lumbra::reports
