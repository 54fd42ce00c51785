#include "Model/Media/SiteMedia.h"

#include "Model/Git/GitWorkspace.h"
#include "Model/OpenSite.h"
#include "Model/SiteModel.h"
#include "Model/Document/DraftValidation.h"

#include "Foundation/Error.h"
#include "Foundation/SiteFiles.h"
#include "Media/MediaImport.h"
#include "Media/MediaLibrary.h"
#include "Settings/AppSettings.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace Ravelsund {

namespace {

QString failureLine(const QString &file, const QString &reason)
{
    return SiteModel::tr("%1 ließ sich nicht übernehmen: %2").arg(QFileInfo(file).fileName(), reason);
}

// The folder `dir` of the site, created where missing, as a canonical path
// inside the site; throws with the reason when it cannot be made or leads
// out of the site.
QString targetFolder(const QString &root, const QString &dir)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (dir.isEmpty())
        return canonicalRoot;
    // The nearest existing folder decides; below it nothing can lead away.
    const QString probe = SiteFiles::writeTarget(root, dir + QStringLiteral("/.probe"));
    const QString folder = QFileInfo(probe).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw Error(SiteModel::tr("Ordner %1 ließ sich nicht anlegen").arg(dir));
    // Checked again once it exists, in case something swapped a folder for a
    // link meanwhile.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!SiteFiles::isInside(canonicalRoot, canonical) || !QFileInfo(canonical).isDir())
        throw Error(SiteModel::tr("%1 liegt außerhalb des Ordners der Website").arg(dir));
    return canonical;
}

QSet<QString> namesIn(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

SiteMedia::CopyResult SiteMedia::copyFiles(const QString &root, const QStringList &files, const QString &dir,
                                           const std::function<qint64()> &maxPixels)
{
    CopyResult result;
    for (const QString &file : files) {
        try {
            const MediaImport::Prepared prepared = MediaImport::prepare(file, maxPixels ? maxPixels() : MediaImport::defaultMaxPixels);
            const QString folder = targetFolder(root, dir);
            // The names present now, so a file written a moment ago blocks
            // its name for the next one.
            const QString name = MediaImport::fileName(QFileInfo(file).fileName(), prepared.fileExtension, namesIn(folder));
            // Create-only: a file (or link) of that name that appeared since
            // the listing makes the write fail instead of being replaced.
            QFile target(folder + u'/' + name);
            if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw Error(target.errorString());
            if (target.write(prepared.data) != prepared.data.size() || !target.flush()) {
                const QString reason = target.errorString();
                target.close();
                target.remove();
                throw Error(reason);
            }
            target.close();
            result.paths << (dir.isEmpty() ? name : dir + u'/' + name);
            result.notes << (prepared.note ? tr("%1 (%2)").arg(name, *prepared.note) : name);
        } catch (const Error &error) {
            result.failures << failureLine(file, error.message());
        } catch (const std::exception &error) {
            result.failures << failureLine(file, QString::fromUtf8(error.what()));
        }
    }
    return result;
}

QCoro::Task<SiteMedia::CopyResult> SiteMedia::copyIntoSite(QStringList files, QString dir)
{
    if (!m_model.root())
        co_return CopyResult{};
    const quint64 site = m_model.siteIdentity();
    // Preparing (decoding, scaling) and writing run on the pool, one file
    // after the other; the window stays responsive meanwhile.
    QFuture<CopyResult> copying = QtConcurrent::run(&SiteMedia::copyFiles, *m_model.root(), files, dir,
                                                    std::function<qint64()>(&AppSettings::maxImagePixels));
    CopyResult result = co_await copying;
    // Another site opened meanwhile: the copies stay in the folder of the
    // site they were made for, and nothing of them is taken as this site's.
    if (!m_model.isOpenSite(site))
        co_return CopyResult{};
    if (!result.paths.isEmpty()) {
        m_model.noteOwnWrites(result.paths);
    }
    if (!result.failures.isEmpty())
        m_model.setErrorMessage(result.failures.join(u'\n'));
    co_return result;
}

QCoro::Task<QStringList> SiteMedia::importMedia(QStringList files)
{
    QStringList references;
    if (!canImportMedia() || !m_model.openSite().selectedEntry || !m_model.root() || files.isEmpty())
        co_return references;
    const QString entry = *m_model.openSite().selectedEntry;
    const quint64 site = m_model.siteIdentity();
    const QString base = siteBase();
    const std::optional<QString> configured = MediaLibrary::importFolder(m_model.projectConfig().media, *m_model.root());
    const QString dir = configured ? *configured : MediaLibrary::folder(entry);

    const CopyResult copied = co_await copyIntoSite(files, dir);
    // The references are seen from the entry the files were meant for.
    for (const QString &path : copied.paths)
        references << MediaLibrary::reference(path, entry, base);
    // (copyIntoSite gives nothing once another site opened.)
    if (references.isEmpty() || !m_model.isOpenSite(site))
        co_return QStringList();

    if (m_model.openSite().selectedEntry == entry)
        refreshEntryMedia();
    const QString where = configured ? tr("In %1 abgelegt").arg(*configured) : tr("Neben dem Eintrag abgelegt");
    m_model.setStatus(where + QStringLiteral(": ") + copied.notes.join(QStringLiteral(", ")) + QStringLiteral(" · ")
              + tr("Eintrag noch sichern"));
    // The Git refresh and the rescan run on their own; the caller inserts
    // the references at once, into the entry they belong to.
    launch(afterMediaCopy(true));
    co_return references;
}

QCoro::Task<QStringList> SiteMedia::uploadMedia(QStringList files, QString openFolder)
{
    if (!m_model.root())
        co_return QStringList();
    QStringList kept;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.exists() && !info.isDir() && MediaLibrary::isMedia(info.fileName()))
            kept << file;
    }
    const qsizetype skipped = files.size() - kept.size();
    const QString dir = mediaUploadFolder(openFolder);
    const quint64 site = m_model.siteIdentity();
    // (Not a conditional expression around co_await: g++ 12 miscompiles it.)
    CopyResult copied;
    if (!kept.isEmpty())
        copied = co_await copyIntoSite(kept, dir);
    if (!m_model.isOpenSite(site))
        co_return QStringList();
    if (!copied.paths.isEmpty()) {
        QString status = tr("In %1 abgelegt: %2").arg(dir, copied.notes.join(QStringLiteral(", ")));
        if (skipped > 0)
            status += QStringLiteral(" · ") + tr("%1 übersprungen (kein Bild, Video, Ton oder PDF)").arg(skipped);
        m_model.setStatus(status);
        // Rescanned before returning, so the library can show the new files.
        co_await rescanMedia();
        launch(afterMediaCopy(false));
    } else if (skipped > 0) {
        // Files that failed to copy are still named below the verdict.
        QStringList lines{tr("Nichts übernommen: Die Medienverwaltung nimmt Bilder, Videos, Tondateien und PDFs.")};
        lines << copied.failures;
        m_model.setErrorMessage(lines.join(u'\n'));
    }
    co_return copied.paths;
}

QCoro::Task<> SiteMedia::rescanMedia()
{
    if (!m_model.root())
        co_return;
    const QString root = *m_model.root();
    const quint64 site = m_model.siteIdentity();
    QFuture<MediaFiles> scanning = QtConcurrent::run(&MediaLibrary::scan, root, m_model.projectConfig().media.exclude);
    MediaFiles files = co_await scanning;
    if (m_model.isOpenSite(site))
        setMediaFiles(std::move(files));
}

QCoro::Task<> SiteMedia::afterMediaCopy(bool rescan)
{
    if (m_model.mode() == SiteMode::Git) {
        try {
            co_await refreshGitAfterMediaCopy();
        } catch (const std::exception &) {
            // A failing refresh leaves the copies in place; the status stays.
        }
    }
    if (rescan) {
        co_await rescanMedia();
        m_model.validation()->schedule();
    }
}

QCoro::Task<> SiteMedia::refreshGitAfterMediaCopy()
{
    // In a Git working copy the copied files are the window's own changes:
    // the refresh commits them to the draft and reads the state again.
    if (m_model.mode() == SiteMode::Git && m_model.git()->site())
        co_await m_model.git()->refreshGitState();
}

} // namespace Ravelsund
