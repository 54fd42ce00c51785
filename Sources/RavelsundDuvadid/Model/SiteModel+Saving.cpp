#include "Model/SiteModel.h"
#include "EntryDocuments/EntryPath.h"
#include "Model/Document/DocumentQuestions.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/OpenSite.h"
#include "Model/Document/SiteBackups.h"

#include "Platform/Workspace.h"
#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/FieldWrite.h"
#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/WriteMethod.h"
#include "Foundation/DetachedTask.h"
#include "Foundation/FileError.h"
#include "Foundation/FileRevision.h"
#include "Foundation/PoolRun.h"
#include "Foundation/SiteFiles.h"
#include "Git/LineChanges.h"
#include "Model/Document/DocumentSession.h"
#include "Model/Document/FileLocks.h"

#include <QDir>
#include <QCoroFuture>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <set>

namespace Ravelsund {

bool SiteModel::hasChanges() const
{
    return m_open->session->hasEdits() || m_open->fileSession->hasEdits();
}

void SiteModel::revert()
{
    // Changed on disk since it was loaded: back to the file as it is now,
    // not to the version first opened.
    const std::optional<FileRevision> now =
        m_open->session->id && m_root ? FileRevision::read(fileURL(*m_open->session->id)) : std::nullopt;
    if (m_open->session->loaded && now && (m_open->session->changedOnDisk || (m_open->session->revision && !now->sameContent(*m_open->session->revision)))) {
        launch(loadSession(m_open->session, true));
    } else {
        setDraft(m_open->session->loadedData);
        setBody(m_open->session->loadedBody);
    }
    setFileText(m_open->fileSession->loadedText);
}

bool SiteModel::isTOMLEntry() const
{
    if (!m_open->selectedEntry)
        return false;
    const EntryPath path = EntryPath::split(*m_open->selectedEntry);
    if (const std::optional<DataFile::Format> format = DataFile::formatOfPath(path.file))
        return *format == DataFile::Format::Toml;
    QStringView text(m_open->session->loadedText);
    while (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    return text.startsWith(u"+++");
}

namespace {

// The fields added, changed or removed between the loaded data and the
// draft, in key order.
std::vector<QString> changedKeys(const JSONValue::Object &draft, const JSONValue::Object &loaded)
{
    std::set<QString> keys;
    for (const auto &[key, value] : draft)
        keys.insert(key);
    for (const auto &[key, value] : loaded)
        keys.insert(key);
    std::vector<QString> changed;
    for (const QString &key : keys) {
        const auto now = draft.find(key);
        const auto before = loaded.find(key);
        if (now == draft.end() || before == loaded.end() || now->second != before->second)
            changed.push_back(key);
    }
    return changed;
}

} // namespace

QCoro::Task<> SiteModel::save()
{
    if (m_open->selectedFile) {
        QCoro::Task<> saving = m_projectFiles->saveFile();
        co_await std::move(saving);
        co_return;
    }
    co_await saveSession(m_open->session);
}

QCoro::Task<> SiteModel::writeSession(std::shared_ptr<DocumentSession> session)
{
    const std::shared_ptr<ScriptEngine> engine = m_engine;
    // A session no longer shown has nothing left to save: its edits were
    // saved before the selection moved on. Until its load ends, the editor's
    // values are still the previous entry's and not this one's.
    if (session != m_open->session || !session->id || !session->loaded || !engine || !m_root)
        co_return;
    if (!session->hasEdits())
        co_return;
    ++m_savesBegun;
    // The save reports when it ends: not over what an operation begun
    // after it (a publication) said.
    const StatusLine::Ticket statusTicket = beginStatus();
    if (isTOMLEntry()) {
        setErrorMessage(tr("TOML kann die App nur lesen, nicht schreiben. Bitte in einem Texteditor ändern."));
        co_return;
    }

    // One state of the edits for the whole save.
    const QString id = *session->id;
    const JSONValue::Object draft = m_open->session->draft;
    const JSONValue::Object loadedData = m_open->session->loadedData;
    const QString body = m_open->session->body;
    const QString loadedBody = m_open->session->loadedBody;
    const QString loadedText = m_open->session->loadedText;
    // The entry's schema, so that texts in text fields are written as texts.
    const std::optional<CollectionSchema> entrySchema = schema();
    const JSONValue schemaJSON = entrySchema ? entrySchema->raw : JSONValue();
    const QString root = *m_root;
    // The edits are written into their own site's file also when another
    // site opened meanwhile; nothing else of the save is applied there.
    const quint64 site = siteIdentity();
    const QString title = titleOf(JSONValue(loadedData), QFileInfo(EntryPath::split(id).file).fileName());
    QStringList notes;
    QString pathToWrite = id;
    // The entry's address before the save, to follow a change of it.
    const std::optional<QString> oldURL = selectedEntryURL();
    std::optional<QString> oldText;
    QString text;
    std::optional<QString> backupFailure;
    bool written = false;

    // A synchronisation brought others' changes into this file while these
    // edits were made: the save writes into the file as it is now, the
    // changed fields one by one and the body merged line by line.
    const bool mergeIncoming = session->incoming && session->incoming->loadedText == session->loadedText;
    const auto changedOnto = [&draft, &loadedData](JSONValue::Object current) {
        for (const QString &key : changedKeys(draft, loadedData)) {
            const auto now = draft.find(key);
            if (now == draft.end())
                current.erase(key);
            else
                current[key] = now->second;
        }
        return current;
    };

    try {
        const EntryPath entryPath = EntryPath::split(id);
        if (entryPath.id)
            pathToWrite = entryPath.file;
        // Whatever else of this window rewrites the file waits for this save.
        FileLocks::Lock lock = co_await m_fileLocks->lock(pathToWrite);
        const QString absolute = SiteFiles::writeTarget(root, pathToWrite);
        // The version on disk the user agreed to replace, if any; a file
        // gone the user agreed to write anew.
        std::optional<FileRevision> accepted;
        bool recreate = false;
        if (session->overwriteAccepted) {
            session->overwriteAccepted = false;
            accepted = FileRevision::read(absolute);
            recreate = !accepted;
        }
        for (;;) {
            // The file as it is now: it must be there, and it must be the
            // version the edits started from, or one the user chose to
            // replace.
            std::optional<FileRevision> present;
            if (!QFileInfo::exists(absolute)) {
                // Deleted or renamed by another program: written anew at its
                // place, with the edits, when the person wants that.
                if (!recreate) {
                    if (session == m_open->session)
                        setDeletedOnDisk(true);
                    lock.release();
                    QCoro::Task<DocumentQuestions::GoneAnswer> asking = m_questions->askAboutDeletionOnDisk(title);
                    const DocumentQuestions::GoneAnswer answer = co_await std::move(asking);
                    if (answer == DocumentQuestions::GoneAnswer::cancel)
                        co_return;
                    if (answer == DocumentQuestions::GoneAnswer::discard) {
                        if (session == m_open->session) {
                            QCoro::Task<> discarding = discardEdits();
                            co_await std::move(discarding);
                        }
                        co_return;
                    }
                    QCoro::Task<FileLocks::Lock> relocking = m_fileLocks->lock(pathToWrite);
                    FileLocks::Lock again = co_await std::move(relocking);
                    lock = std::move(again);
                    if (session != m_open->session)
                        co_return;
                    recreate = true;
                    continue;
                }
                oldText = loadedText;
            } else {
                QFile file(absolute);
                if (!file.open(QIODevice::ReadOnly))
                    throw FileError(tr("%1 lässt sich nicht lesen").arg(pathToWrite));
                const QByteArray bytes = file.readAll();
                file.close();
                oldText = SiteFiles::decodeUtf8(bytes);
                if (!oldText)
                    throw FileError(tr("%1 lässt sich nicht als UTF-8-Text lesen").arg(pathToWrite));
                present = FileRevision::of(bytes, absolute);
                // A synchronisation of this window changed the file: not a
                // change of another program; the edits go into the file as it
                // is now.
                bool expected = mergeIncoming || (accepted && present->sameContent(*accepted))
                    || !session->revision || present->sameContent(*session->revision);
                if (!expected && entryPath.id) {
                    // A shared data file: the save writes this entry into the
                    // file as it is now, so a change of its other entries
                    // loses nothing. Only a change of this entry's own value
                    // is a question.
                    QCoro::Task<DataFile> reading = engine->dataFile(*oldText, *DataFile::formatOfPath(entryPath.file));
                    const DataFile now = co_await std::move(reading);
                    const auto own = std::find_if(now.entries.begin(), now.entries.end(),
                                                  [&](const DataFile::Entry &e) { return e.id == *entryPath.id; });
                    expected = own != now.entries.end() && own->data.objectValue()
                        && *own->data.objectValue() == loadedData;
                }
                if (!expected) {
                    if (session == m_open->session)
                        setChangedOnDisk(true);
                    QCoro::Task<DocumentQuestions::DiskAnswer> asking = m_questions->askAboutChangeOnDisk(title);
                    const DocumentQuestions::DiskAnswer answer = co_await std::move(asking);
                    if (answer == DocumentQuestions::DiskAnswer::cancel)
                        co_return;
                    if (answer == DocumentQuestions::DiskAnswer::reload) {
                        lock.release();
                        if (session == m_open->session)
                            co_await loadSession(session, true);
                        co_return;
                    }
                    accepted = present;
                    continue;
                }
            }

            // The new text, built from the loaded text, or for an entry of
            // a shared data file from the file as it is now, so that its
            // other entries keep their present state.
            notes.clear();
            text = mergeIncoming ? *oldText : loadedText;
            if (entryPath.id) {
                const DataFile::Format format = *DataFile::formatOfPath(entryPath.file);
                JSONValue value(draft);
                if (mergeIncoming) {
                    const DataFile file = co_await engine->dataFile(*oldText, format);
                    for (const DataFile::Entry &entry : file.entries) {
                        if (entry.id == *entryPath.id && entry.data.objectValue())
                            value = JSONValue(changedOnto(*entry.data.objectValue()));
                    }
                }
                text = co_await engine->setDataEntry(*entryPath.id, value, *oldText, format, schemaJSON);
                notes << tr("Datendatei");
            } else if (const std::optional<DataFile::Format> format = DataFile::formatOfPath(id)) {
                JSONValue::Object values = draft;
                if (mergeIncoming) {
                    const JSONValue::Object current = co_await engine->readDocument(text, *format);
                    values = changedOnto(current);
                }
                text = co_await engine->setDocument(values, text, *format, schemaJSON);
                notes << toString(*format).toUpper();
            } else {
                const std::vector<QString> keys = changedKeys(draft, loadedData);
                for (const QString &key : keys) {
                    const auto now = draft.find(key);
                    const std::optional<JSONValue> value =
                        now != draft.end() ? std::optional<JSONValue>(now->second) : std::nullopt;
                    const FieldWrite write = co_await engine->setField(key, value, text, schemaJSON);
                    text = write.text;
                    notes << key + QStringLiteral(": ") + toString(write.method);
                }
                if (body != loadedBody) {
                    QString newBody = body;
                    if (mergeIncoming) {
                        const QString currentBody = co_await engine->body(text);
                        const std::optional<QString> merged = SiteSync::mergeLines(loadedBody, currentBody, body);
                        if (!merged) {
                            // Nothing is written; the edits stay in the editor.
                            setErrorMessage(tr("Der Text wurde inzwischen beim Abgleich geändert, an denselben "
                                               "Stellen wie von dir. Deine Fassung bleibt im Editor; erneut sichern "
                                               "überschreibt die andere Fassung."));
                            session->incoming.reset();
                            // The next save overwrites: the file as it is
                            // now is the version the edits replace.
                            session->revision = present;
                            co_return;
                        }
                        newBody = *merged;
                    }
                    text = co_await engine->setBody(newBody, text);
                }
            }
            // (The backups are the open site's: none for a site no longer
            // shown.)
            if (present && isOpenSite(site))
                backupFailure = co_await m_backups->backUp(pathToWrite);

            // Another program may have written (or removed the file) while
            // the text was built: then the question comes (again) before
            // anything is written.
            const std::optional<FileRevision> last = FileRevision::read(absolute);
            if (last.has_value() != present.has_value() || (last && !last->sameContent(*present))) {
                recreate = false;
                continue;
            }
            break;
        }

        // Written only inside the site (links included), whole or not at all.
        const QByteArray bytes = text.toUtf8();
        SiteFiles::writeInside(root, pathToWrite, bytes);
        written = true;
        session->revision = FileRevision::of(bytes, absolute);
        lock.release();
        if (!isOpenSite(site))
            co_return;
        noteOwnWrites({pathToWrite});
        if (session == m_open->session) {
            setChangedOnDisk(false);
            setDeletedOnDisk(false);
            setLoadedText(text);
            setLoadedData(draft);
            setLoadedBody(entryPath.id || DataFile::formatOfPath(id) ? loadedBody : body);
            // The atomic write replaced the watched file.
            watchOpenFiles();
        }
        // Only the saved entry is read again where that suffices.
        if (!co_await updateSavedEntry(id, pathToWrite))
            co_await reloadAfterChange();
        else if (m_mode == SiteMode::Git)
            co_await m_git->refreshGitState(false);
        if (!isOpenSite(site))
            co_return;
        if (mergeIncoming) {
            // The editor shows the file as it was written, others' changes
            // included.
            session->incoming.reset();
            if (session == m_open->session && !session->hasEdits()) {
                QCoro::Task<> loading = loadSession(session, true);
                co_await std::move(loading);
            }
            if (!isOpenSite(site))
                co_return;
        }

        const QString lead = m_mode == SiteMode::Git ? tr("Im Entwurf gesichert (noch nicht veröffentlicht)")
                                                     : tr("Gespeichert");
        const int changed = LineChanges::count(*oldText, text);
        QString message = changed == 1 ? tr("%1 · 1 Zeile geändert").arg(lead)
                                       : tr("%1 · %2 Zeilen geändert").arg(lead).arg(changed);
        if (!notes.isEmpty())
            message += QStringLiteral(" · ") + notes.join(QStringLiteral(", "));
        // A backup that failed stays in sight.
        if (backupFailure)
            message += QStringLiteral(" · ") + *backupFailure;
        const std::optional<QString> newURL = selectedEntryURL();
        if (oldURL && newURL && m_open->selectedEntry == id) {
            std::vector<MenuLinks::AddressChange> changes;
            changes.push_back(MenuLinks::AddressChange{id, *oldURL, *newURL});
            message += co_await m_menuLinks->followAddressChanges(std::move(changes));
            if (!isOpenSite(site))
                co_return;
        }
        setStatus(message, statusTicket);
    } catch (const std::exception &) {
        // What failed after the file was written did not fail the save; a
        // failed write of the person's text is said whichever site is open.
        const QString lead = written ? tr("Gespeichert, danach fehlgeschlagen: ") : tr("Speichern fehlgeschlagen: ");
        if (!written || isOpenSite(site))
            setErrorMessage(lead + errorDescription(std::current_exception()));
    }
}

QCoro::Task<> SiteModel::warmUpSaving()
{
    // The script's first field and body writes in an engine cost several
    // times a later one, until the engine has compiled its YAML code; made a
    // few times on a sample of usual front matter right after opening, the
    // user's first save is about as quick as the next. A save that begins
    // meanwhile waits for one write of the sample at most.
    const std::shared_ptr<ScriptEngine> engine = m_engine;
    if (!engine)
        co_return;
    const QPointer<SiteModel> model(this);
    const int savesBegun = m_savesBegun;
    const auto saving = [&] { return !model || model->m_savesBegun != savesBegun; };
    try {
        const QString sample = QStringLiteral(
            "---\ntitle: Probe über das Vereinsleben\ndescription: \"Kurz: was los war\"\ndate: 2024-03-01T08:15:00Z\n"
            "tags: [verein, \"nummer 1\", bericht]\ndraft: false\nauthor: anna # Kürzel\nreadingTime: 3\n"
            "seo:\n  title: Probe\n  noindex: false\nlinks:\n  - label: Start\n    href: https://example.org/\n---\n\nText.\n");
        for (int round = 0; round < 6 && !saving(); ++round) {
            const FieldWrite write =
                co_await engine->setField(QStringLiteral("title"), JSONValue(QStringLiteral("Neu %1").arg(round)), sample);
            if (saving())
                break;
            co_await engine->setBody(QStringLiteral("Neuer Text.\n"), write.text);
        }
    } catch (...) {
        // A warm-up that fails changes nothing; the real save reports.
    }
}

} // namespace Ravelsund
