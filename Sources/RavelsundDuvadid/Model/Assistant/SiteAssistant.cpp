#include "Model/Media/SiteMedia.h"
#include "Model/Scaffolding/SiteScaffolding.h"
#include "Model/Assistant/SiteAssistant.h"

#include "Model/SiteModel.h"
#include "ProjectModel/EntryTemplate.h"
#include "Model/Document/DocumentQuestions.h"
#include "Model/Lists/KeptSelection.h"
#include "Model/Lists/SiteReveal.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Model/OpenSite.h"

#include "Platform/DialogPresenter.h"

#include "Assistant/AgentAccessSettings.h"
#include "Assistant/AssistantBackendKind.h"
#include "Assistant/ClaudeCode.h"
#include "Assistant/ClaudeLinks.h"
#include "Assistant/ClaudeSession.h"
#include "Assistant/SiteFingerprint.h"
#include "Foundation/DetachedTask.h"
#include "Foundation/Error.h"
#include "Foundation/FileError.h"
#include "Media/MediaImport.h"
#include "Platform/DialogPresenter.h"
#include "Tooling/Shell.h"
#include "Settings/AppSettings.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>

namespace Ravelsund {

SiteAssistant::SiteAssistant(SiteModel &model)
    : SitePart(model)
{
    m_claude = new ClaudeSession(this);
}

SiteAssistant::~SiteAssistant() = default;

namespace {

constexpr qsizetype syncLinesKept = 8;

std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The staging folder goes when the task ends, whatever way it ends.
struct StagingFolder
{
    QString path;
    ~StagingFolder()
    {
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

// Writes a new file; an existing file of that name is never replaced, and a
// half-written file is removed again.
bool createNew(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}

// The paths whose standing (created, modified, deleted, not restorable)
// differs between two comparisons.
QStringList differing(const ContentSnapshot::Changes &before, const ContentSnapshot::Changes &after)
{
    const auto standing = [](const ContentSnapshot::Changes &changes) {
        std::map<QString, int> result;
        for (const QString &path : changes.created)
            result[path] |= 1;
        for (const QString &path : changes.modified)
            result[path] |= 2;
        for (const QString &path : changes.deleted)
            result[path] |= 4;
        for (const QString &path : changes.unrestorable)
            result[path] |= 8;
        return result;
    };
    const std::map<QString, int> a = standing(before);
    const std::map<QString, int> b = standing(after);
    QStringList paths;
    for (const auto &[path, bits] : a) {
        const auto other = b.find(path);
        if (other == b.end() || other->second != bits)
            paths << path;
    }
    for (const auto &[path, bits] : b) {
        if (!a.count(path))
            paths << path;
    }
    return paths;
}

} // namespace

std::optional<QString> SiteAssistant::claudeUnavailableReason(const std::optional<QString> &collection,
                                                          bool siteWide) const
{
    if (!m_model.root())
        return tr("Keine Website geöffnet.");
    if (!siteWide) {
        if (!collection || *collection == m_model.trashCollection())
            return tr("Wähle links eine Collection, für die Claude schreiben soll.");
        if (!m_model.scaffolding()->canCreateEntries(*collection))
            return tr("„%1“ ist eine Datendatei; Claude schreibt bisher nur Markdown-Einträge.").arg(*collection);
    }
    if (m_claude->located() && !m_claude->executable()) {
        return tr("Claude Code wurde nicht gefunden. Installieren: %1 – danach einmal im Terminal `claude` starten "
                  "und anmelden.")
            .arg(ClaudeLinks::setupGuide());
    }
    return std::nullopt;
}

std::optional<SiteAssistant::StagedAttachments> SiteAssistant::stageAttachments(const QStringList &files)
{
    if (files.isEmpty())
        return std::nullopt;
    StagedAttachments staged;
    const QString name = QStringLiteral("ravelsund-anhang-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    staged.folder = QDir(QDir::tempPath()).filePath(name);
    // A folder of its own, readable by the user alone; one that is there
    // already is never used.
    if (!QDir().mkdir(staged.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw FileError(tr("%1 lässt sich nicht anlegen").arg(staged.folder));
    try {
        QSet<QString> taken;
        for (const QString &file : files) {
            const MediaImport::Prepared prepared = MediaImport::prepare(file, AppSettings::maxImagePixels());
            const QString fileName = MediaImport::fileName(QFileInfo(file).fileName(), prepared.fileExtension, taken);
            if (!createNew(staged.folder + u'/' + fileName, prepared.data))
                throw FileError(tr("%1 lässt sich nicht schreiben").arg(fileName));
            taken.insert(fileName.toLower());
            staged.files.push_back({fileName, prepared.data});
        }
    } catch (...) {
        QDir(staged.folder).removeRecursively();
        throw;
    }
    return staged;
}

QCoro::Task<> SiteAssistant::adoptingChanges(std::function<void()> change)
{
    if (!m_claude->hasSnapshot()) {
        change();
        co_return;
    }
    QPointer<ClaudeSession> session(m_claude);
    const quint64 site = m_model.siteIdentity();
    co_await session->refreshChanges();
    // Once another site opened, nothing of the site before changes while it
    // is no longer shown, and the conversation is the new site's: nothing
    // of the change belongs in its snapshot.
    if (!m_model.isOpenSite(site))
        co_return;
    const ContentSnapshot::Changes before = session ? session->changes() : ContentSnapshot::Changes();
    change();
    if (!session || !m_model.isOpenSite(site))
        co_return;
    co_await session->refreshChanges();
    if (session && m_model.isOpenSite(site))
        session->adopt(differing(before, session->changes()));
}

QCoro::Task<bool> SiteAssistant::askClaude(QString prompt, std::optional<QString> collection, QString model,
                                       QStringList attachments)
{
    QPointer<SiteAssistant> self(this);
    // The task is for the site open now; once another site opened, nothing
    // of it is applied there (the conversation ended with its site).
    const quint64 site = m_model.siteIdentity();
    co_await m_claude->locate();
    if (!self || !m_model.isOpenSite(site))
        co_return false;
    const bool siteWide = !collection.has_value();
    if (claudeUnavailableReason(collection, siteWide) || !m_model.root())
        co_return false;

    if (m_model.hasChanges()) {
        co_await m_model.save();
        if (!self || !m_model.isOpenSite(site))
            co_return false;
        if (m_model.hasChanges()) {
            if (!m_model.errorMessage())
                m_model.setErrorMessage(tr("Die Änderungen am Eintrag ließen sich nicht sichern; der Auftrag an Claude "
                                   "wurde nicht gesendet."));
            co_return false;
        }
    }
    const QString root = *m_model.root();

    // Site notes: CLAUDE.md first, then AGENTS.md, one blank line between.
    QStringList notes;
    for (const QString &file : {QStringLiteral("CLAUDE.md"), QStringLiteral("AGENTS.md")}) {
        if (const std::optional<QByteArray> bytes = readBytes(root + u'/' + file))
            notes << QString::fromUtf8(*bytes);
    }
    const QString joinedNotes = notes.join(QStringLiteral("\n\n"));
    const std::optional<QString> siteNotes = joinedNotes.isEmpty() ? std::nullopt : std::optional(joinedNotes);
    const QDate today = QDate::currentDate();

    QString systemPrompt;
    ClaudeScope scope = ClaudeScope::site();
    if (collection) {
        const auto schema = std::find_if(m_model.schemas().begin(), m_model.schemas().end(),
                                         [&](const CollectionSchema &candidate) { return candidate.name == *collection; });
        if (schema == m_model.schemas().end()) {
            m_model.setErrorMessage(tr("Für „%1“ gibt es kein Schema unter .astro/collections; Claude kann dort nichts anlegen.")
                                .arg(*collection));
            co_return false;
        }
        const QString folder = m_model.source(*collection).base;
        const QString layout =
            m_model.scaffolding()->entryTemplate(*collection).path(QStringLiteral("<kurzname>"), QDateTime::currentDateTime());
        const bool hasDraft = std::any_of(schema->fields.begin(), schema->fields.end(),
                                          [](const Field &field) { return field.name == QLatin1String("draft"); });
        systemPrompt = ClaudeCode::systemPrompt(*collection, folder, layout, schema->fields, hasDraft, today, siteNotes);
        scope = ClaudeScope::collection(folder);
    } else {
        const AgentAccess access = AssistantBackendKinds::selected() == AssistantBackendKind::cli
                                       ? AgentAccess::strict
                                       : AgentAccessSettings::current();
        QStringList names;
        for (const CollectionSchema &schema : m_model.schemas())
            names << schema.name;
        systemPrompt = ClaudeCode::sitePrompt(names, today, siteNotes, access);
    }

    std::optional<StagedAttachments> staged;
    try {
        staged = stageAttachments(attachments);
    } catch (const std::exception &) {
        m_model.setErrorMessage(tr("Anhang nicht lesbar: ") + errorDescription(std::current_exception()));
        co_return false;
    }
    StagingFolder staging{staged ? staged->folder : QString()};

    // What the conversation had changed before this run.
    const QStringList createdBefore = m_claude->changes().created;
    const QStringList modifiedBefore = m_claude->changes().modified;
    using Recorded = std::map<QString, std::optional<QByteArray>>;
    const auto record = [root](QStringList paths) {
        Recorded result;
        for (const QString &path : paths)
            result[path] = readBytes(root + u'/' + path);
        return result;
    };
    QFuture<Recorded> recording = QtConcurrent::run(record, modifiedBefore);
    const Recorded recorded = co_await recording;
    if (!self || !m_model.isOpenSite(site))
        co_return false;

    std::optional<ClaudeSession::Attachments> sent;
    if (staged) {
        ClaudeSession::Attachments list{staged->folder, {}};
        for (const StagedAttachments::File &file : staged->files)
            list.names << file.name;
        sent = list;
    }
    QCoro::Task<> sending = m_claude->send(prompt, collection, root, scope, systemPrompt, model, sent);
    co_await std::move(sending);
    if (!self || !m_model.isOpenSite(site))
        co_return true;

    QCoro::Task<> reloading = reloadAfterRun();
    co_await std::move(reloading);
    if (!self || !m_model.isOpenSite(site))
        co_return true;

    // The entry the run produced.
    QSet<QString> entryPaths;
    for (const auto &[name, list] : m_model.entries()) {
        if (collection && name != *collection)
            continue;
        for (const EntryRef &entry : list)
            entryPaths.insert(entry.relativePath);
    }
    const ContentSnapshot::Changes changes = m_claude->changes();
    QStringList newPaths;
    QStringList earlier;
    for (const QString &path : changes.created) {
        if (!entryPaths.contains(path))
            continue;
        (createdBefore.contains(path) ? earlier : newPaths) << path;
    }
    QStringList candidates;
    for (const QString &path : changes.modified) {
        if (entryPaths.contains(path))
            candidates << path;
    }
    QFuture<Recorded> reading = QtConcurrent::run(record, candidates);
    const Recorded now = co_await reading;
    if (!self || !m_model.isOpenSite(site))
        co_return true;
    QStringList touched;
    for (const QString &path : candidates) {
        const auto before = recorded.find(path);
        if (before == recorded.end() || before->second != now.at(path))
            touched << path;
    }
    touched << earlier;
    std::optional<QString> produced;
    if (!newPaths.isEmpty())
        produced = newPaths.first();
    else if (m_model.openSite().selectedEntry && touched.contains(*m_model.openSite().selectedEntry))
        produced = m_model.openSite().selectedEntry;
    else if (!touched.isEmpty())
        produced = touched.first();
    if (produced)
        m_claude->setLastEntry(produced);

    if (collection && staged) {
        const std::optional<QString> target = produced ? produced : m_claude->lastEntry();
        if (!target) {
            m_model.setErrorMessage(
                tr("Claude hat keinen Eintrag angelegt oder geändert; die Anhänge wurden nicht abgelegt."));
        } else {
            const QString folder = QFileInfo(root + u'/' + *target).absolutePath();
            QStringList refused;
            for (const StagedAttachments::File &file : staged->files) {
                if (!createNew(folder + u'/' + file.name, file.data))
                    refused << file.name;
            }
            if (!refused.isEmpty())
                m_model.setErrorMessage(tr("Nicht neben den Eintrag gelegt (gibt es dort schon oder nicht schreibbar): ") +
                                refused.join(QStringLiteral(", ")));
            co_await m_claude->refreshChanges();
            if (!self || !m_model.isOpenSite(site))
                co_return true;
            QCoro::Task<> reloading = reloadAfterRun();
            co_await std::move(reloading);
            if (!self || !m_model.isOpenSite(site))
                co_return true;
        }
    } else if (!collection && ClaudeCode::touchesCollectionSchema(changes.all())) {
        co_await syncSchemasAfterClaude();
        if (!self || !m_model.isOpenSite(site))
            co_return true;
    }

    // The editor shows the new text, but never over the user's unsaved edits.
    if (produced && produced == m_model.openSite().selectedEntry) {
        co_await m_model.adoptIncoming();
    } else if (produced) {
        m_model.revealing()->reveal(*produced);
    } else if (m_model.openSite().selectedEntry && changes.modified.contains(*m_model.openSite().selectedEntry)) {
        co_await m_model.adoptIncoming();
    }
    if (!self || !m_model.isOpenSite(site))
        co_return true;
    // The files beside the entry may have changed with the run.
    m_model.media()->refreshEntryMedia();

    if (!changes.isEmpty())
        m_model.setStatus(tr("Claude: %1 Dateien geändert – bitte prüfen").arg(changes.all().size()));
    co_return true;
}

QCoro::Task<> SiteAssistant::syncSchemasAfterClaude()
{
    if (!m_model.root() || m_model.hasChanges())
        co_return;
    QPointer<SiteAssistant> self(this);
    const QString root = *m_model.root();
    const quint64 site = m_model.siteIdentity();
    // "astro sync" runs the content configuration in Node, outside the
    // agent's sandbox, with all the code it imports: after the agent wrote
    // it, only with the person's consent, asked once for each state of the
    // site's code.
    QFuture<QByteArray> fingerprinting = QtConcurrent::run([root] { return SiteFingerprint::take(root).digest(); });
    const QByteArray configuration = co_await fingerprinting;
    if (!self || !m_model.isOpenSite(site) || m_claude->schemaSyncAsked() == configuration)
        co_return;
    m_claude->setSchemaSyncAsked(configuration);
    AlertRequest question;
    question.style = AlertRequest::Style::warning;
    question.title = tr("Schema aktualisieren");
    question.message = tr("Claude hat die Collection-Konfiguration geändert – jetzt „astro sync“ ausführen?");
    question.buttons = {{tr("astro sync ausführen"), AlertRequest::Role::normal},
                        {tr("Nicht jetzt"), AlertRequest::Role::cancel}};
    QCoro::Task<int> asking = DialogPresenter::shared().present(m_model.questions()->window(), std::move(question));
    const int answer = co_await std::move(asking);
    if (!self || !m_model.isOpenSite(site))
        co_return;
    if (answer != 0) {
        m_model.setStatus(tr("Schema nicht aktualisiert – astro sync nicht ausgeführt"));
        co_return;
    }
    if (!m_model.root() || m_model.hasChanges())
        co_return;
    m_model.setStatus(tr("Schema geändert – aktualisiere (astro sync) …"));
    m_model.setSiteCommand(tr("Schema aktualisieren"));
    QStringList lines;
    // Only the site's own Astro: nothing is downloaded here.
    QCoro::Task<int> syncing = Shell::run(QStringLiteral("npx --no-install astro sync"), root,
                                          [&lines](const QString &line) {
                                              lines << line;
                                              if (lines.size() > syncLinesKept)
                                                  lines.removeFirst();
                                          },
                                          m_model.stopToken());
    const int status = co_await std::move(syncing);
    if (!self)
        co_return;
    // The command line goes, whichever site is open now; what the command
    // made is the schemas of the site it ran for.
    m_model.setSiteCommand(std::nullopt);
    if (!m_model.isOpenSite(site))
        co_return;
    if (status != 0) {
        m_model.setErrorMessage(tr("Claude hat das Schema geändert, aber astro sync ist fehlgeschlagen (Exit %1); die App "
                           "zeigt noch das alte Schema. Bitte content.config.ts prüfen.")
                            .arg(status) +
                        QStringLiteral("\n\n") + lines.join(u'\n'));
        co_return;
    }
    const KeptSelection kept = KeptSelection::of(m_model);
    co_await m_model.reloadSite();
    if (!self || !m_model.isOpenSite(site))
        co_return;
    kept.restore(m_model);
    m_model.setStatus(tr("Schema aktualisiert"));
}

QCoro::Task<> SiteAssistant::discardClaude(QStringList confirmed)
{
    QPointer<SiteAssistant> self(this);
    const quint64 site = m_model.siteIdentity();
    const std::shared_ptr<DocumentSession> session = m_model.openSite().session;
    if (session->id && (session->hasEdits() || session->isSaving())) {
        if (confirmed.contains(session->file)) {
            // The person's unsaved edits of a file that goes back: asked first.
            AlertRequest alert;
            alert.style = AlertRequest::Style::warning;
            alert.title = tr("„%1“ hat ungesicherte Änderungen").arg(m_model.title(*session->id));
            alert.message = tr("Verwerfen setzt die Datei auf den Stand vor Claude zurück; deine ungesicherten "
                               "Änderungen daran gehen dabei verloren.");
            alert.buttons = {AlertRequest::Button{tr("Verwerfen"), AlertRequest::Role::destructive},
                             AlertRequest::Button{tr("Abbrechen"), AlertRequest::Role::cancel}};
            QCoro::Task<int> asking = DialogPresenter::shared().present(m_model.questions()->window(), std::move(alert));
            const int answer = co_await std::move(asking);
            if (!self || answer != 0)
                co_return;
        } else if (!co_await m_model.settleDocument()) {
            // Another file's edits are saved first (they are the person's
            // own); when that cannot be done, nothing is put back.
            co_return;
        }
    }
    // Another site opened meanwhile: its conversation has nothing to put back.
    if (!self || !m_model.isOpenSite(site))
        co_return;
    QStringList unrestored;
    try {
        QCoro::Task<QStringList> discarding = m_claude->discard(confirmed);
        unrestored = co_await std::move(discarding);
    } catch (const std::exception &) {
        if (self && m_model.isOpenSite(site))
            m_model.setErrorMessage(tr("Verwerfen fehlgeschlagen: ") + errorDescription(std::current_exception()));
        co_return;
    }
    if (!self || !m_model.isOpenSite(site))
        co_return;
    // Its edits saved, or given up by the person, the open entry is let go:
    // its file may be gone or back at an earlier version.
    m_model.dropSelectedEntry();
    QCoro::Task<> reloading = reloadAfterRun();
    co_await std::move(reloading);
    if (!self || !m_model.isOpenSite(site))
        co_return;
    m_model.setStatus(tr("Änderungen von Claude verworfen"));
    if (!unrestored.isEmpty())
        m_model.setErrorMessage(tr("Nicht zurückgenommen (keine Textdatei): ") + unrestored.join(QStringLiteral(", ")));
}

QCoro::Task<> SiteAssistant::reloadAfterRun()
{
    QPointer<SiteAssistant> self(this);
    const quint64 site = m_model.siteIdentity();
    try {
        QCoro::Task<> reloading = m_model.reloadAfterChange();
        co_await std::move(reloading);
    } catch (const std::exception &) {
        // The run's outcome is what counts; the lists show what they can.
    }
    if (self && m_model.isOpenSite(site))
        m_model.project()->refreshProjectTree();
}

} // namespace Ravelsund
