#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Foundation/FileRevision.h"
#include "ProjectModel/ProjectFiles.h"
#include "Git/LineChanges.h"

#include "Model/OpenSite.h"
#include "Model/Document/SiteBackups.h"
#include "Model/SiteModel.h"
#include "Model/Document/DocumentQuestions.h"

#include "Foundation/Error.h"
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "Model/Document/FileLocks.h"
#include "ProjectModel/GitIgnore.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Ravelsund {

namespace {

// Larger files are not edited as text.
constexpr qint64 maxTextBytes = 2'000'000;

} // namespace

std::optional<QString> SiteProjectFiles::outsideSite(const QString &path) const
{
    if (!m_model.root())
        return tr("liegt nicht in der Website");
    try {
        SiteFiles::writeTarget(*m_model.root(), path);
    } catch (const FileError &) {
        return tr("liegt nicht in der Website");
    }
    return std::nullopt;
}

void SiteProjectFiles::loadSelectedFile()
{
    setFileIsBinary(false);
    m_model.openSite().fileSession->revision.reset();
    m_model.openSite().fileSession->loaded = false;
    // Only a file that resolves inside one of the roots is read: a link
    // leading out of the site shows nothing.
    std::optional<QString> location;
    if (m_model.openSite().selectedFile)
        for (const QString &root : projectRoots())
            if ((location = SiteFiles::resolveInside(root, *m_model.openSite().selectedFile)))
                break;
    if (!location || !QFileInfo(*location).isFile()) {
        m_model.setLoadedFileText(QString());
        m_model.setFileText(QString());
        return;
    }
    const qint64 size = QFileInfo(*location).size();
    if (size <= maxTextBytes && ProjectFiles::isText(*location)) {
        QFile file(*location);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.read(maxTextBytes + 1);
            if (bytes.size() <= maxTextBytes && file.error() == QFileDevice::NoError) {
                if (std::optional<QString> text = SiteFiles::decodeUtf8(bytes)) {
                    m_model.openSite().fileSession->revision = FileRevision::of(bytes, *location);
                    m_model.setLoadedFileText(*text);
                    m_model.setFileText(std::move(*text));
                    return;
                }
            }
        }
    }
    // Binary, too large or not UTF-8: the editor shows a preview instead.
    setFileIsBinary(true);
    m_model.setLoadedFileText(QString());
    m_model.setFileText(QString());
}

QCoro::Task<> SiteProjectFiles::saveFile()
{
    // One save runs, at most one waits; a request while one waits joins it
    // (it saves the text as it is when it starts, this one's included).
    QCoro::Task<> saving = m_fileSaves.run([this] { return writeProjectFile(); });
    co_await std::move(saving);
}

QCoro::Task<> SiteProjectFiles::writeProjectFile()
{
    const std::shared_ptr<DocumentSession> session = m_model.openSite().fileSession;
    if (!m_model.openSite().selectedFile || !m_model.root() || !session->hasEdits())
        co_return;
    const QString path = *m_model.openSite().selectedFile;
    const quint64 site = m_model.siteIdentity();
    // New and saved files go below the legacy work copy while one is used.
    const QString writeRoot = (m_model.mode() == SiteMode::Folder && m_model.workRoot()) ? *m_model.workRoot() : *m_model.root();
    const QString failure = path + tr(" ließ sich nicht sichern: ");
    // The file may have been closed, or saved by a request before this one.
    const auto gone = [this, session] { return session != m_model.openSite().fileSession || !session->hasEdits(); };

    QCoro::Task<FileLocks::Lock> locking = m_model.fileLocks().lock(path);
    FileLocks::Lock lock = co_await std::move(locking);
    if (gone())
        co_return;
    QString target;
    // The version on disk the user agreed to replace, if any.
    std::optional<FileRevision> accepted;
    QString before;
    QString text;
    for (;;) {
        if (const std::optional<QString> outside = outsideSite(path); outside && m_model.root() && writeRoot == *m_model.root()) {
            m_model.setErrorMessage(failure + *outside);
            co_return;
        }
        target = QDir::cleanPath(QDir(writeRoot).filePath(path));
        // Another program's version is never replaced unasked.
        const std::optional<FileRevision> present = FileRevision::read(target);
        const bool expected = !present || !session->revision || present->sameContent(*session->revision)
            || (accepted && present->sameContent(*accepted));
        if (!expected) {
            lock.release();
            QCoro::Task<DocumentQuestions::DiskAnswer> asking = m_model.questions()->askAboutChangeOnDisk(QFileInfo(path).fileName());
            const DocumentQuestions::DiskAnswer answer = co_await std::move(asking);
            if (session != m_model.openSite().fileSession || answer == DocumentQuestions::DiskAnswer::cancel)
                co_return;
            if (answer == DocumentQuestions::DiskAnswer::reload) {
                loadSelectedFile();
                co_return;
            }
            QCoro::Task<FileLocks::Lock> relocking = m_model.fileLocks().lock(path);
            FileLocks::Lock again = co_await std::move(relocking);
            lock = std::move(again);
            if (gone())
                co_return;
            // Overwrite: the version now on disk is the one replaced.
            accepted = present;
            continue;
        }
        before = session->loadedText;
        text = session->text;
        if (present) {
            QCoro::Task<std::optional<QString>> backingUp = m_model.backups()->backUp(path);
            co_await std::move(backingUp);
            if (session != m_model.openSite().fileSession)
                co_return;
        }
        // Another program may have written while the backup was made: then
        // the question comes (again) before anything is written.
        const std::optional<FileRevision> last = FileRevision::read(target);
        if (last.has_value() != present.has_value() || (last && !last->sameContent(*present)))
            continue;
        break;
    }

    // Confined at the moment of writing, through the one write helper: a
    // link placed meanwhile cannot lead the write out of the site.
    const QByteArray bytes = text.toUtf8();
    try {
        target = SiteFiles::writeInside(writeRoot, path, bytes);
    } catch (const Error &error) {
        const std::optional<QString> outside = m_model.root() && writeRoot == *m_model.root() ? outsideSite(path) : std::nullopt;
        m_model.setErrorMessage(failure + outside.value_or(error.description()));
        co_return;
    }
    session->revision = FileRevision::of(bytes, target);
    m_model.noteOwnWrites({path});
    const int lines = LineChanges::count(before, text);
    // Saved from here on: typing during the reload counts as new edits.
    m_model.setLoadedFileText(text);
    lock.release();

    // Saved all the same; another site opened meanwhile hears nothing of it.
    QCoro::Task<bool> reloading = reloadAfterWrite(site, failure);
    if (!co_await std::move(reloading))
        co_return;

    QStringList parts;
    parts << (m_model.mode() == SiteMode::Git ? tr("Gesichert (noch nicht veröffentlicht)") : tr("Gespeichert"));
    parts.last() += lines == 1 ? tr(" · 1 Zeile geändert") : tr(" · %1 Zeilen geändert").arg(lines);
    const QString name = QFileInfo(path).fileName();
    static const QSet<QString> codeExtensions{"astro", "ts", "tsx", "js", "mjs", "jsx", "json"};
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    if (name.startsWith(QLatin1String("content.config.")) || path.startsWith(QLatin1String("src/content/config.")))
        parts << tr("Schemas ändern sich in der App erst nach `astro sync`");
    else if (codeExtensions.contains(extension))
        parts << tr("Code prüft erst der Build von Astro");
    if (m_model.root() && GitIgnore::fromSiteRoot(*m_model.root()).isIgnored(path, false))
        parts << tr("steht in .gitignore, wird nicht veröffentlicht");
    m_model.setStatus(parts.join(QStringLiteral(" · ")));
}

} // namespace Ravelsund
