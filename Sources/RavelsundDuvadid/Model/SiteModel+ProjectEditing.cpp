#include "Model/SiteModel.h"

#include "Foundation/Error.h"
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "Model/FileLocks.h"
#include "ProjectModel/GitIgnore.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Ravelsund {

namespace {

// Larger files are not edited as text.
constexpr qint64 maxTextBytes = 2'000'000;

// Writes the bytes in place of the file at once (a failed write leaves the
// old file); the reason when it failed.
std::optional<QString> writeAtomically(const QString &absolute, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(absolute).path()))
        return SiteModel::tr("Der Ordner %1 lässt sich nicht anlegen").arg(QFileInfo(absolute).path());
    QSaveFile file(absolute);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

std::optional<QString> SiteModel::outsideSite(const QString &path) const
{
    if (!m_root)
        return tr("liegt nicht in der Website");
    try {
        SiteFiles::writeTarget(*m_root, path);
    } catch (const FileError &) {
        return tr("liegt nicht in der Website");
    }
    return std::nullopt;
}

void SiteModel::loadSelectedFile()
{
    setFileIsBinary(false);
    m_fileRevision.reset();
    // Only a file that resolves inside one of the roots is read: a link
    // leading out of the site shows nothing.
    std::optional<QString> location;
    if (m_selectedFile)
        for (const QString &root : projectRoots())
            if ((location = SiteFiles::resolveInside(root, *m_selectedFile)))
                break;
    if (!location || !QFileInfo(*location).isFile()) {
        setLoadedFileText(QString());
        setFileText(QString());
        return;
    }
    const qint64 size = QFileInfo(*location).size();
    if (size <= maxTextBytes && ProjectFiles::isText(*location)) {
        QFile file(*location);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.read(maxTextBytes + 1);
            if (bytes.size() <= maxTextBytes && file.error() == QFileDevice::NoError) {
                if (std::optional<QString> text = SiteFiles::decodeUtf8(bytes)) {
                    m_fileRevision = FileRevision::of(bytes, *location);
                    setLoadedFileText(*text);
                    setFileText(std::move(*text));
                    return;
                }
            }
        }
    }
    // Binary, too large or not UTF-8: the editor shows a preview instead.
    setFileIsBinary(true);
    setLoadedFileText(QString());
    setFileText(QString());
}

QCoro::Task<> SiteModel::saveFile()
{
    // One save runs, at most one waits; a request while one waits joins it
    // (it saves the text as it is when it starts, this one's included).
    QCoro::Task<> saving = m_fileSaves.run([this] { return writeProjectFile(); });
    co_await std::move(saving);
}

QCoro::Task<> SiteModel::writeProjectFile()
{
    if (!m_selectedFile || !m_root)
        co_return;
    const QString path = *m_selectedFile;
    // New and saved files go below the legacy work copy while one is used.
    const QString writeRoot = (m_mode == SiteMode::Folder && m_workRoot) ? *m_workRoot : *m_root;
    if (m_fileText == m_loadedFileText)
        co_return;
    const QString failure = path + tr(" ließ sich nicht sichern: ");

    QCoro::Task<FileLocks::Lock> locking = m_fileLocks->lock(path);
    FileLocks::Lock lock = co_await std::move(locking);
    // The file may have been closed, or saved by a request before this one.
    if (m_selectedFile != path || m_fileText == m_loadedFileText)
        co_return;
    if (const std::optional<QString> outside = outsideSite(path); outside && writeRoot == *m_root) {
        setErrorMessage(failure + *outside);
        co_return;
    }
    const QString target = QDir::cleanPath(QDir(writeRoot).filePath(path));

    // Another program's version is never replaced unasked.
    for (;;) {
        const std::optional<FileRevision> now = FileRevision::read(target);
        if (!now || !m_fileRevision || now->sameContent(*m_fileRevision))
            break;
        lock.release();
        QCoro::Task<DiskAnswer> asking = askAboutChangeOnDisk(QFileInfo(path).fileName());
        const DiskAnswer answer = co_await std::move(asking);
        if (m_selectedFile != path)
            co_return;
        if (answer == DiskAnswer::cancel)
            co_return;
        if (answer == DiskAnswer::reload) {
            loadSelectedFile();
            co_return;
        }
        QCoro::Task<FileLocks::Lock> relocking = m_fileLocks->lock(path);
        FileLocks::Lock again = co_await std::move(relocking);
        lock = std::move(again);
        if (m_selectedFile != path)
            co_return;
        // Overwrite: the version now on disk is the one replaced.
        m_fileRevision = FileRevision::read(target);
    }

    const QString before = m_loadedFileText;
    const QString text = m_fileText;
    QCoro::Task<std::optional<QString>> backingUp = backUp(path);
    co_await std::move(backingUp);
    if (m_selectedFile != path)
        co_return;

    const QByteArray bytes = text.toUtf8();
    if (const std::optional<QString> reason = writeAtomically(target, bytes)) {
        setErrorMessage(failure + *reason);
        co_return;
    }
    m_fileRevision = FileRevision::of(bytes, target);
    QSet<QString> writes = m_ownWrites;
    writes.insert(path);
    setOwnWrites(std::move(writes));
    const int lines = changedLines(before, text);
    // Saved from here on: typing during the reload counts as new edits.
    setLoadedFileText(text);
    lock.release();

    try {
        QCoro::Task<> reloading = reloadAfterChange();
        co_await std::move(reloading);
    } catch (const Error &error) {
        setErrorMessage(failure + error.description());
        co_return;
    } catch (const std::exception &error) {
        setErrorMessage(failure + QString::fromUtf8(error.what()));
        co_return;
    }

    QStringList parts;
    parts << (m_mode == SiteMode::Git ? tr("Gesichert (noch nicht veröffentlicht)") : tr("Gespeichert"));
    parts.last() += lines == 1 ? tr(" · 1 Zeile geändert") : tr(" · %1 Zeilen geändert").arg(lines);
    const QString name = QFileInfo(path).fileName();
    static const QSet<QString> codeExtensions{"astro", "ts", "tsx", "js", "mjs", "jsx", "json"};
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    if (name.startsWith(QLatin1String("content.config.")) || path.startsWith(QLatin1String("src/content/config.")))
        parts << tr("Schemas ändern sich in der App erst nach `astro sync`");
    else if (codeExtensions.contains(extension))
        parts << tr("Code prüft erst der Build von Astro");
    if (m_root && GitIgnore::fromSiteRoot(*m_root).isIgnored(path, false))
        parts << tr("steht in .gitignore, wird nicht veröffentlicht");
    setStatus(parts.join(QStringLiteral(" · ")));
}

} // namespace Ravelsund
