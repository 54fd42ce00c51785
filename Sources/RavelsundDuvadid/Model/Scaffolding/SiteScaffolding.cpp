/*
 * Creates collections and route pages in the site's own files, and answers the questions their
 * forms need settled first: names taken, Astro version, layouts and what blocks a route. Both
 * creations are coroutines with the same frame: they save pending edits, check that the same site
 * is still open, write, then reload the model and change the selection. createCollection() also
 * runs "astro sync" between writing and reloading, and takes the configuration file and folders
 * back when that fails. The model can open another site during a suspension, so each creation
 * compares the site identity taken at its start after its waits. Files are written from
 * site-relative paths turned into targets under a root copied before the first write.
 */
#include "Model/Scaffolding/SiteScaffolding.h"
#include "Model/Scaffolding/NewCollectionResult.h"
#include "ProjectModel/EntryTemplate.h"

#include "Model/SiteModel.h"
#include "Model/Document/SiteBackups.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"

#include "Collections/CollectionScaffold.h"
#include "Collections/LayoutProps.h"
#include "Collections/RouteScaffold.h"
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "Tooling/Shell.h"
#include "ProjectModel/ContentConfig.h"
#include "ProjectModel/EntryFolderPath.h"
#include "SiteStructure/FolderAddress.h"
#include "SiteStructure/SiteRoutes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace Ravelsund {

namespace {

// Used when the site has no configuration, and named in the snippet given to a site whose
// configuration lies under src/content/.
const QString newConfigPath = QStringLiteral("src/content.config.ts");

// A file that cannot be opened, broken JSON and a top-level array all give an empty object, so a
// caller finds the key missing instead of handling three failures.
QJsonObject jsonObjectAt(const QString &absolutePath)
{
    QFile file(absolutePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? document.object() : QJsonObject();
}

// The title without the blanks, tabs and other space separators at its ends;
// line breaks count as content.
QString trimmedBlanks(const QString &text)
{
    // A line feed is a control character, not a space separator, so it stops the trimming: "Title
    // \n" keeps both the blank and the break at its end.
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    // For text made only of blanks the first loop has already brought start up to end, so this one
    // does not run and the result is empty.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Why a request for one site ends without a result once another site opened.
QString anotherSite()
{
    return SiteModel::tr("Inzwischen ist eine andere Website geöffnet.");
}

// An Error carries its message as a QString; other exceptions offer only what(), which is read as
// UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

// One level of indentation as the text uses it: the leading run of the first
// line that starts with a blank or a tab (a tab stands alone).
std::optional<QString> indentOf(const QString &text)
{
    // Skipping empty parts matters: front() must not be called on an empty line.
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.front() == u'\t')
            return QStringLiteral("\t");
        if (line.front() == u' ') {
            // The whole run counts as one level, so a first indented line with four blanks gives
            // four, even if later lines use two.
            qsizetype run = 0;
            while (run < line.size() && line.at(run) == u' ')
                ++run;
            return line.left(run).toString();
        }
    }
    return std::nullopt;
}

} // namespace

SiteScaffolding::SiteScaffolding(SiteModel &model)
    : SitePart(model)
{
}

SiteScaffolding::~SiteScaffolding() = default;

// The same text is set as the site's command and compared when it is released, so both sides must
// take it from here.
QString SiteScaffolding::createCollectionCommand()
{
    return tr("Collection anlegen");
}

// Tells what the site declares, not what is installed; either dependency block is enough. No open
// site, an unreadable file or broken JSON count as no.
bool SiteScaffolding::hasMDX() const
{
    if (!m_model.root())
        return false;
    const std::optional<QString> text = SiteFiles::readInside(*m_model.root(), QStringLiteral("package.json"));
    if (!text)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return false;
    for (const char *key : {"dependencies", "devDependencies"}) {
        const QJsonValue value = document.object().value(QLatin1String(key));
        if (value.isObject() && value.toObject().contains(QLatin1String("@astrojs/mdx")))
            return true;
    }
    return false;
}

// Joins the names of the loaded schemas with those in the configuration file, so a collection that
// is configured but has no schema yet still blocks its name. The set merges names found in both.
std::set<QString> SiteScaffolding::takenCollectionNames() const
{
    std::set<QString> names;
    for (const CollectionSchema &schema : m_model.schemas())
        names.insert(schema.name);
    if (!m_model.root())
        return names;
    if (const std::optional<QString> file = ContentConfig::file(*m_model.root())) {
        if (const std::optional<QString> text = SiteFiles::readInside(*m_model.root(), *file)) {
            for (const auto &[name, source] : ContentConfig::parse(*text))
                names.insert(name);
        }
    }
    return names;
}

// Reads the installed package and not the range in package.json: "5.1.3" gives 5. Nothing comes
// back when there is no leading number or it does not fit an int.
std::optional<int> SiteScaffolding::astroMajorVersion() const
{
    if (!m_model.root())
        return std::nullopt;
    // The installed package, wherever the site's node_modules link leads:
    // it is only read.
    const QJsonValue version =
        jsonObjectAt(QDir(*m_model.root()).filePath(QStringLiteral("node_modules/astro/package.json"))).value(u"version");
    if (!version.isString())
        return std::nullopt;
    const QString text = version.toString();
    qsizetype run = 0;
    // isNumber() accepts more than 0 to 9, such as a superscript two. The check below then refuses
    // the whole run: "5²" gives nothing, not 5.
    while (run < text.size() && text.at(run).isNumber())
        ++run;
    const QString digits = text.left(run);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int major = digits.toInt(&ok);
    return ok ? std::optional<int>(major) : std::nullopt;
}

// Falls back to the path of a new file both without an open site and in a site without a
// configuration, so the caller always has a path to show.
QString SiteScaffolding::overviewConfigFile() const
{
    if (!m_model.root())
        return newConfigPath;
    return ContentConfig::file(*m_model.root()).value_or(newConfigPath);
}

QString SiteScaffolding::syncExcerpt(const QStringList &lines)
{
    const qsizetype count = lines.size();
    qsizetype start = -1;
    // The first match wins in any letter case and anywhere in the line, so "0 errors" would start
    // the excerpt as well.
    for (qsizetype i = 0; i < count; ++i) {
        if (lines.at(i).contains(QLatin1String("error"), Qt::CaseInsensitive)) {
            start = i;
            break;
        }
    }
    if (start < 0)
        start = std::max<qsizetype>(count - 8, 0);
    qsizetype end = count;
    // The search begins at start, so a stack trace before the first error does not cut the excerpt
    // short.
    for (qsizetype i = start; i < count; ++i) {
        if (lines.at(i).startsWith(QLatin1String("Stack trace"))) {
            end = i;
            break;
        }
    }
    QStringList kept;
    // The limit counts kept lines: skipped "at " lines do not use up any of the 14.
    for (qsizetype i = start; i < end && kept.size() < 14; ++i) {
        if (!lines.at(i).startsWith(QLatin1String("at ")))
            kept << lines.at(i);
    }
    return kept.join(u'\n');
}

// Ends as failed, as a snippet to insert by hand, or as created. Snippets are returned before
// anything of the collection is written. Plan and title are taken by value because the coroutine
// outlives the call that started it.
QCoro::Task<NewCollectionResult> SiteScaffolding::createCollection(CollectionScaffold::Plan plan, QString firstTitle)
{
    // Holds the model, and with it this object, alive across every co_await below, even if the
    // window lets go of it meanwhile.
    const auto keep = m_model.weak_from_this().lock();
    const QString unsaved = tr("Ungesicherte Änderungen");
    if (!m_model.root())
        co_return NewCollectionResult::failed(unsaved);
    // The collection is for the site open now, never for one opened while
    // the edits were saved.
    const quint64 site = m_model.siteIdentity();
    // Saving can leave changes behind, so they are checked again afterwards; edits still pending
    // end the request before the configuration is touched.
    if (m_model.hasChanges()) {
        co_await m_model.save();
        if (!m_model.isOpenSite(site))
            co_return NewCollectionResult::failed(anotherSite());
        if (m_model.hasChanges())
            co_return NewCollectionResult::failed(unsaved);
    }
    if (!m_model.root())
        co_return NewCollectionResult::failed(unsaved);
    // A copy, so that writing, syncing and rolling back keep to this site even when the model
    // moves to another one during the sync.
    const QString root = *m_model.root();

    // Checked after the save, because the taken names are partly read from the configuration on
    // disk.
    if (const std::optional<QString> problem = CollectionScaffold::problem(plan.name, takenCollectionNames()))
        co_return NewCollectionResult::failed(*problem);
    const std::optional<int> version = astroMajorVersion();
    if (!version)
        co_return NewCollectionResult::failed(tr("Astro ist in dieser Website nicht installiert (node_modules fehlt). "
                                                 "Erst „Installieren“ in der Prüfung."));

    const std::optional<QString> existing = ContentConfig::file(root);
    // Version 4 gets a snippet, version 5 goes on.
    if (*version <= 4)
        co_return NewCollectionResult::snippet(
            CollectionScaffold::snippet(plan), existing.value_or(newConfigPath),
            tr("glob() gibt es erst ab Astro 5; installiert ist Astro %1.").arg(*version));
    // The trailing slash separates old from new: src/content/config.ts matches,
    // src/content.config.ts does not, as a dot follows "content" there.
    if (existing && existing->startsWith(QLatin1String("src/content/")))
        co_return NewCollectionResult::snippet(
            CollectionScaffold::snippet(plan), newConfigPath,
            tr("Die Website nutzt noch die alte Konfiguration %1. Astro 5 erwartet src/content.config.ts; die "
               "Umstellung bitte von Hand.")
                .arg(*existing));

    const QString configPath = existing.value_or(newConfigPath);
    std::optional<QByteArray> oldBytes;
    QString newText;
    if (existing) {
        // Read only inside the site; the bytes are kept for the roll back.
        std::optional<QString> oldText;
        if (const std::optional<QString> absolute = SiteFiles::resolveInside(root, configPath)) {
            QFile file(*absolute);
            if (file.open(QIODevice::ReadOnly)) {
                // The text stays unset if resolving, opening or decoding fails. Without that stop,
                // a file that is not valid UTF-8 would be rewritten from damaged text.
                oldBytes = file.readAll();
                oldText = SiteFiles::decodeUtf8(*oldBytes);
            }
        }
        if (!oldText)
            co_return NewCollectionResult::failed(configPath + tr(" ließ sich nicht lesen."));
        // The insertion can decline and hand back code with a reason; the file is then left as it
        // is.
        const CollectionScaffold::Outcome outcome = CollectionScaffold::insert(plan, *oldText);
        if (outcome.kind == CollectionScaffold::Outcome::Kind::Snippet)
            co_return NewCollectionResult::snippet(outcome.code, configPath, outcome.reason);
        newText = outcome.text;
    } else {
        newText = CollectionScaffold::newFile(plan);
    }

    // One command of the site at a time, across its windows.
    if (const std::optional<QString> running = m_model.commandRunningForSite())
        co_return NewCollectionResult::failed(tr("Es läuft schon „%1“ in dieser Website.").arg(*running));

    const QString folder = plan.base();
    // The folders the new one brings with it (src/content/ itself on a site
    // without collections), deepest first: the roll back removes them again.
    QStringList madeFolders;
    // For src/content/blog in a site that has only src/, the list becomes src/content/blog,
    // src/content, and the walk stops at src.
    for (QString path = QDir::cleanPath(folder); !path.isEmpty() && path != QLatin1String(".");) {
        // exists() follows links and is false for a dangling one, so links are asked about
        // separately; a link is not a folder made here.
        const QFileInfo info(QDir(root).filePath(path));
        if (info.exists() || info.isSymLink())
            break;
        madeFolders << path;
        const qsizetype slash = path.lastIndexOf(u'/');
        path = slash < 0 ? QString() : path.left(slash);
    }
    // Comes before the first write, while the old configuration is still on disk.
    m_model.backups()->backupBeforeOverwrite(configPath);

    // No co_await lies between the check for a running command and this marker, so no other task
    // on this thread can start one in between.
    m_model.setSiteCommand(createCollectionCommand());
    auto releaseCommand = [this] {
        // Clears the marker only while it is still this one, so a command set by someone else
        // stays.
        if (m_model.siteCommand() == createCollectionCommand())
            m_model.setSiteCommand(std::nullopt);
    };
    // Every action of the roll back ignores its own errors.
    auto rollBack = [&] {
        try {
            // Old bytes mean the configuration was edited and gets them back exactly; without them
            // the file was new and is removed.
            if (oldBytes) {
                SiteFiles::writeInside(root, configPath, *oldBytes);
                // The restored file is reported to the model only while this site is open, as the
                // sync may have outlasted it.
                if (m_model.isOpenSite(site))
                    m_model.wroteSiteFile(configPath, *oldBytes);
            } else {
                const QString target = SiteFiles::writeTarget(root, configPath);
                QFile::remove(target);
            }
        } catch (const std::exception &) {
        }
        for (const QString &made : madeFolders) {
            try {
                const QString target = SiteFiles::writeTarget(root, made);
                const QDir dir(target);
                // An unreadable folder would list as empty, hence the extra test. A folder with
                // contents, hidden ones included, ends the clean-up, since the parents after it in
                // the list cannot be empty either.
                if (!dir.exists() || !dir.isReadable()
                    || !dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
                    return;
                QDir().rmdir(target);
            } catch (const std::exception &) {
                return;
            }
        }
    };

    try {
        const QByteArray newBytes = newText.toUtf8();
        // The configuration comes first and the folder second; a failure in either step lands in
        // the same catch, which undoes both.
        SiteFiles::writeInside(root, configPath, newBytes);
        m_model.wroteSiteFile(configPath, newBytes);
        m_model.noteOwnWrites({configPath});
        const QString target = SiteFiles::writeTarget(root, folder);
        if (!QFileInfo(target).isDir() && !QDir().mkpath(target))
            throw FileError(tr("Der Ordner %1 ließ sich nicht anlegen.").arg(folder));
    } catch (const std::exception &error) {
        rollBack();
        releaseCommand();
        co_return NewCollectionResult::failed(configPath + tr(" ließ sich nicht schreiben: ") + errorText(error));
    }

    m_model.setStatus(tr("astro sync läuft …"));
    QStringList lines;
    // Stays -1 when the run throws, so the check after the sync treats an exception like a failed
    // command.
    int status = -1;
    try {
        // Ends with the window: a closed window leaves no astro behind.
        QCoro::Task<int> syncing = Shell::run(QStringLiteral("npx --no-install astro sync"), root,
                                              [&lines](const QString &line) { lines << line; },
                                              m_model.stopToken());
        status = co_await std::move(syncing);
    } catch (const std::exception &error) {
        lines << errorText(error);
    }
    // Released before the roll back, the reload and the first entry, so every way out below leaves
    // the site free for its next command.
    releaseCommand();
    const QString schemaPath = QStringLiteral(".astro/collections/") + plan.name + QStringLiteral(".schema.json");
    // Exit code 0 is not enough: for a collection "blog", .astro/collections/blog.schema.json must
    // exist too.
    if (status != 0 || !QFileInfo::exists(QDir(root).filePath(schemaPath))) {
        rollBack();
        co_return NewCollectionResult::failed(tr("astro sync ist fehlgeschlagen, %1 ist wieder wie vorher.").arg(configPath) +
                                              QStringLiteral("\n\n") + syncExcerpt(lines));
    }
    // Another site opened while astro ran: the collection stays in the site
    // it was made for, and nothing of it (nor its first entry) goes into the
    // site open now.
    if (!m_model.isOpenSite(site))
        co_return NewCollectionResult::created();
    m_model.noteOwnWrites({schemaPath});
    co_await m_model.reloadSite();
    // The reload suspends as well, so the site is compared again before its schemas are read.
    if (!m_model.isOpenSite(site))
        co_return NewCollectionResult::created();

    // From here on nothing is rolled back: the sync succeeded, and a later failure leaves the
    // configuration and folder in place.
    if (std::none_of(m_model.schemas().begin(), m_model.schemas().end(),
                     [&](const CollectionSchema &schema) { return schema.name == plan.name; }))
        co_return NewCollectionResult::failed(tr("Die Collection ist eingetragen, erscheint aber nach dem Neuladen nicht."));

    QString title = trimmedBlanks(firstTitle);
    // An empty or blank title falls back to the collection's name, so the first entry still has a
    // title to make its slug from.
    if (title.isEmpty())
        title = plan.name;
    const QString slug = EntryTemplate::slug(title);
    const QString path = entryTemplate(plan.name).path(slug, QDateTime::currentDateTimeUtc());
    // The first entry is placed in no menu.
    QCoro::Task<> creating = createEntry(plan.name, title, slug, path, std::nullopt);
    co_await std::move(creating);
    if (!m_model.isOpenSite(site))
        co_return NewCollectionResult::created();

    // Comes after createEntry(), which selects the new entry; in the other order that selection
    // would replace the overview.
    m_model.setSidebarSelection(SidebarItem::collectionInfo(plan.name));
    m_model.setStatus(tr("Collection „%1“ angelegt · %2 geändert, noch ohne Route").arg(plan.name, configPath));
    co_return NewCollectionResult::created();
}

// The message names each of the three page files found, not just the first. createRoute() asks
// again itself, because files can appear after a sheet has asked.
std::optional<QString> SiteScaffolding::routeBlocker(const QString &collection) const
{
    if (m_model.source(collection).loader.kind != CollectionSource::Loader::Kind::Glob || m_model.unsupportedReason(collection))
        return tr("Seiten anlegen geht nur für Markdown-Collections: Daten-Collections haben keinen Text für eine "
                  "eigene Seite.");
    QStringList found;
    for (const char *name : {"[...slug].astro", "[slug].astro", "index.astro"}) {
        if (m_model.project()->projectFileURL(QStringLiteral("src/pages/") + collection + u'/' + QLatin1String(name)))
            found << QLatin1String(name);
    }
    if (found.isEmpty())
        return std::nullopt;
    return tr("In src/pages/%1 gibt es schon %2.").arg(collection, found.join(QStringLiteral(", ")));
}

QStringList SiteScaffolding::layoutFiles() const
{
    if (!m_model.root())
        return {};
    const QString folder = QDir(*m_model.root()).filePath(QStringLiteral("src/layouts"));
    if (!QFileInfo(folder).isDir())
        return {};
    std::vector<QString> found;
    SiteFiles::walkFiles(*m_model.root(), folder, [&](const QString &relative, const QString &) {
        if (QFileInfo(relative).suffix() == QLatin1String("astro") && relative.endsWith(QLatin1String(".astro")))
            found.push_back(QStringLiteral("src/layouts/") + relative);
    });
    QStringList sorted;
    // The order comes as positions into found, so the names are copied out one by one.
    for (const size_t index : TextOrder::localizedStandardOrder(found))
        sorted << found[index];
    return sorted;
}

std::optional<LayoutProps> SiteScaffolding::layoutProps(const QString &path) const
{
    // The path must stay inside the site and be known to the project before anything is read.
    if (!m_model.root() || !SiteFiles::isConfinedRelative(path) || !m_model.project()->projectFileURL(path))
        return std::nullopt;
    const std::optional<QString> text = SiteFiles::readInside(*m_model.root(), path);
    if (!text)
        return std::nullopt;
    std::map<QString, std::vector<Field>> fields;
    std::map<QString, std::set<QString>> images;
    for (const CollectionSchema &schema : m_model.schemas()) {
        // The first schema of a name wins. Skipping repeats here keeps both maps on the same keys.
        if (fields.count(schema.name))
            continue;
        fields.emplace(schema.name, schema.fields);
        const auto found = m_model.sources().find(schema.name);
        // A collection without a source, or whose source states no image fields, gets an empty set
        // instead of being absent.
        images.emplace(schema.name, found != m_model.sources().end() && found->second.imageFields ? *found->second.imageFields
                                                                                          : std::set<QString>());
    }
    return LayoutProps::parse(*text, fields, images);
}

// The result is the failure text, so an empty optional means success.
QCoro::Task<std::optional<QString>> SiteScaffolding::createRoute(RouteScaffold::Plan plan)
{
    const auto keep = m_model.weak_from_this().lock();
    const QString unsaved = tr("Ungesicherte Änderungen");
    if (!m_model.root())
        co_return unsaved;
    const quint64 site = m_model.siteIdentity();
    if (m_model.hasChanges()) {
        co_await m_model.save();
        if (!m_model.isOpenSite(site))
            co_return anotherSite();
        if (m_model.hasChanges())
            co_return unsaved;
    }
    if (!m_model.root())
        co_return unsaved;
    const QString root = *m_model.root();
    // Asked after the save, directly before the work, so the answer fits the current files.
    if (std::optional<QString> blocker = routeBlocker(plan.collection))
        co_return blocker;

    // The pages follow the layout's own indentation and quotes.
    if (m_model.project()->projectFileURL(plan.layout) && SiteFiles::isConfinedRelative(plan.layout)) {
        if (const std::optional<QString> text = SiteFiles::readInside(root, plan.layout)) {
            // A layout without an indented line leaves the plan's own indentation in place.
            if (const std::optional<QString> indent = indentOf(*text))
                plan.indent = *indent;
            static const QRegularExpression doubleQuoted(QStringLiteral(R"(from\s+")"));
            static const QRegularExpression singleQuoted(QStringLiteral(R"(from\s+')"));
            auto count = [&](const QRegularExpression &expression) {
                qsizetype n = 0;
                for (auto it = expression.globalMatch(*text); it.hasNext(); it.next())
                    ++n;
                return n;
            };
            // Counts the imports by quote: one single against three double switches the plan to
            // double. A tie, or a layout without imports, keeps the plan's quote.
            if (count(singleQuoted) < count(doubleQuoted))
                plan.quote = QStringLiteral("\"");
        }
    }

    // Must follow the adjustments above, since the texts are built from the plan's indentation and
    // quote.
    const std::vector<RouteScaffold::File> files = RouteScaffold::files(plan);
    QStringList written;
    QStringList paths;
    try {
        for (const RouteScaffold::File &file : files) {
            const QString target = SiteFiles::writeTarget(root, file.path);
            const QString parent = QFileInfo(target).absolutePath();
            if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
                throw FileError(tr("Der Ordner %1 ließ sich nicht anlegen.").arg(QFileInfo(file.path).path()));
            // Only a new file is written: an existing one (or a link) stays.
            QFile out(target);
            // NewOnly makes the check and the creation one step, so a file that appears just
            // before is not overwritten.
            if (QFileInfo(target).isSymLink() || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                // Tells apart a name already in use and a failure to create, such as missing
                // rights.
                if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                    throw FileError(tr("Die Datei „%1“ gibt es schon.").arg(file.path));
                throw FileError(tr("„%1“ ließ sich nicht schreiben: %2").arg(file.path, out.errorString()));
            }
            // Noted as soon as the file exists and before its content is written, so a
            // half-written page is removed too.
            written << target;
            const QByteArray bytes = file.text.toUtf8();
            // write() may only fill a buffer; flush() brings a full disk to light here, while it
            // can still be reported.
            if (out.write(bytes) != bytes.size() || !out.flush()) {
                // Taken before close(), which clears the error text.
                const QString reason = out.errorString();
                out.close();
                throw FileError(tr("„%1“ ließ sich nicht schreiben: %2").arg(file.path, reason));
            }
            out.close();
            paths << file.path;
            m_model.noteOwnWrites({file.path});
        }
    } catch (const std::exception &error) {
        // Holds only files created in this run. If the second page already exists, the first is
        // removed and the existing one stays.
        for (const QString &target : written)
            QFile::remove(target);
        co_return tr("Seiten ließen sich nicht anlegen: ") + errorText(error);
    }

    co_await m_model.reloadSite();
    // The pages belong to the site they were made for, so this is still a success; only the
    // selection and status of the other site are left alone.
    if (!m_model.isOpenSite(site))
        co_return std::nullopt;
    m_model.setSidebarSelection(SidebarItem::collectionInfo(plan.collection));
    m_model.setStatus(tr("Angelegt: %1 · prüft erst der Build bzw. die Vorschau").arg(paths.join(QStringLiteral(", "))));
    co_return std::nullopt;
}

} // namespace Ravelsund
