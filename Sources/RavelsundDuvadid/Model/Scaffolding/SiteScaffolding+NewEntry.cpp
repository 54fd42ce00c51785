/*
 * Creates a new entry in a collection and answers the questions asked before that: which path
 * template fits, whether the collection can take entries and whether a slug is taken. createEntry
 * is the main path: it saves open edits, checks the target path, works out initial values, makes
 * sure no page already serves the address, writes the file, reloads the site and optionally adds a
 * menu link. It suspends several times, and another site may open meanwhile, so the site identity
 * taken at the start is compared again after these waits. Failures end it early, mostly with an
 * error message in the model.
 */
#include "Model/Scaffolding/SiteScaffolding.h"
#include "Model/Menus/MenuPlace.h"
#include "EntryDocuments/EntryPath.h"

#include "Model/Menus/MenuLinks.h"
#include "Model/SiteModel.h"
#include "Model/Lists/SiteReveal.h"

#include "EntryDocuments/DataFile.h"
#include "ProjectModel/EntryTemplate.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/Error.h"
#include "Foundation/SiteFiles.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/SiteRoutes.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace Ravelsund {

namespace {

// The pointer form of dynamic_cast yields null for foreign exceptions instead of throwing, so
// those fall through to what(), read as UTF-8.
QString describe(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->description();
    return QString::fromUtf8(error.what());
}

} // namespace

// Existing entries alone decide the template when there are any. For an empty collection only the
// extension is replaced; if no candidate matches, the one from detect stays.
EntryTemplate SiteScaffolding::entryTemplate(const QString &collection) const
{
    QStringList existing;
    const auto list = m_model.entries().find(collection);
    if (list != m_model.entries().end()) {
        for (const EntryRef &entry : list->second)
            existing << m_model.pathInCollection(entry);
    }
    EntryTemplate result = EntryTemplate::detect(existing);
    if (!existing.isEmpty())
        return result;
    // Without entries the extension is the first one the source accepts.
    const CollectionSource src = m_model.source(collection);
    // The order is the preference: a source accepting both json and yaml gets json. Each name is
    // tried at the top and one folder down, because a pattern may demand a sub-folder.
    for (const char *extension : {"md", "mdx", "mdoc", "json", "yaml", "yml"}) {
        const QString name = QStringLiteral("neu.") + QLatin1String(extension);
        if (src.matches(name) || src.matches(QStringLiteral("ordner/") + name)) {
            result.fileExtension = QLatin1String(extension);
            break;
        }
    }
    return result;
}

bool SiteScaffolding::canCreateEntries(const QString &collection) const
{
    const CollectionSource src = m_model.source(collection);
    if (src.loader.kind != CollectionSource::Loader::Kind::Glob)
        return false;
    // A made-up entry goes through the real template, so the answer covers the extension and
    // folder layout a new entry would get.
    const QString sample = entryTemplate(collection).path(QStringLiteral("neu"), QDateTime::currentDateTimeUtc());
    // The application writes no TOML.
    if (DataFile::formatOfPath(sample) == DataFile::Format::Toml)
        return false;
    return src.matches(sample) || src.matches(QStringLiteral("ordner/") + sample);
}

bool SiteScaffolding::hasURLPattern(const QString &collection) const
{
    const auto found = m_model.projectConfig().collections.find(collection);
    return found != m_model.projectConfig().collections.end() && found->second.url.has_value();
}

// A slug counts as taken if an entry has it as its slug or if its file name, reduced to the bare
// name, equals it. The comparison is case-sensitive.
bool SiteScaffolding::slugInUse(const QString &slug, const QString &collection) const
{
    const auto list = m_model.entries().find(collection);
    if (list == m_model.entries().end())
        return false;
    static const QRegularExpression datePrefix(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-.+$"));
    for (const EntryRef &entry : list->second) {
        if (entry.slug == slug)
            return true;
        const QString file = EntryPath::split(entry.relativePath).file;
        const QFileInfo info(file);
        const QString fileName = info.fileName();
        const qsizetype dot = fileName.lastIndexOf(u'.');
        QString name = dot < 0 ? fileName : fileName.left(dot);
        // An index file is named by its folder: "hallo/index.md" gives "hallo".
        if (name == u"index")
            name = QFileInfo(info.path()).fileName();
        // The date and its hyphen are 11 characters, so "2024-05-01-hallo" becomes "hallo". The
        // pattern asks for at least one character after them, so the rest is never empty.
        if (datePrefix.match(name).hasMatch())
            name = name.mid(11);
        if (name == slug)
            return true;
    }
    return false;
}

// Fetches the value of the schema's first date field from the collection's first entry, as a
// sample for the initial values. Nothing comes back without an engine, an entry, a date field or
// that key in the entry; an unreadable file throws, which createEntry reports.
QCoro::Task<std::optional<QString>> SiteScaffolding::dateSample(QString collection, CollectionSchema schema)
{
    const auto list = m_model.entries().find(collection);
    if (!m_model.sharedEngine() || list == m_model.entries().end() || list->second.empty())
        co_return std::nullopt;
    // A copy, because the path is still in use across the await below.
    const EntryRef first = list->second.front();
    std::optional<QString> field;
    for (const Field &each : schema.fields) {
        if (each.kind.tag() == FieldKind::Tag::Date) {
            field = each.name;
            break;
        }
    }
    if (!field)
        co_return std::nullopt;
    const std::optional<QString> text = SiteFiles::readUtf8(m_model.fileURL(first.relativePath));
    if (!text)
        throw Error(tr("%1 lässt sich nicht als UTF-8-Text lesen").arg(first.relativePath));
    const JSONValue data = co_await m_model.readEntry(*text, first.relativePath);
    if (const JSONValue *value = data.find(*field))
        co_return value->stringValue();
    co_return std::nullopt;
}

// Follows the new entry from path to id, from id to URL and from URL to page file. A result means
// the address is already served by that page; a gap at any step gives nothing, so the entry is not
// held up.
std::optional<SiteScaffolding::ServingPage> SiteScaffolding::pageServingNewEntry(const QString &collection, const QString &path,
                                                                     const JSONValue::Object &data) const
{
    if (!m_model.sharedRoutes() || m_model.source(collection).loader.kind != CollectionSource::Loader::Kind::Glob)
        return std::nullopt;
    const QString id = AstroID::glob(path, data);
    const std::optional<QString> url = m_model.routes()->url(SiteRoutes::Entry{collection, id, data});
    if (!url)
        return std::nullopt;
    const std::optional<QString> page = m_model.routes()->pageFile(*url);
    if (!page)
        return std::nullopt;
    return ServingPage{*url, *page};
}

// The parameters are taken by value because the coroutine still reads them after it has been
// suspended.
QCoro::Task<> SiteScaffolding::createEntry(QString collection, QString title, QString slug, QString path,
                                     std::optional<MenuPlace> menu)
{
    // The entry is for the site open now: once another opened, nothing is
    // written, selected or said there.
    const quint64 site = m_model.siteIdentity();
    if (m_model.hasChanges()) {
        co_await m_model.save();
        // Edits still unsaved after save() end the creation before anything is written.
        if (!m_model.isOpenSite(site) || m_model.hasChanges())
            co_return;
    }
    // The shared pointer keeps the engine alive through the awaits below. Root and schema are
    // copied for the same reason.
    const std::shared_ptr<ScriptEngine> engine = m_model.sharedEngine();
    if (!engine || !m_model.root())
        co_return;
    const QString root = *m_model.root();
    std::optional<CollectionSchema> schema;
    for (const CollectionSchema &candidate : m_model.schemas()) {
        if (candidate.name == collection) {
            schema = candidate;
            break;
        }
    }
    if (!schema)
        co_return;

    // The path comes from a typed title: it must name a file inside the
    // collection's folder.
    if (!EntryTemplate::isSafePath(path)) {
        m_model.setErrorMessage(tr("„%1“ taugt nicht als Pfad eines Eintrags: Er muss im Ordner der Collection bleiben und "
                           "darf keine leeren Teile, „.“, „..“ oder „#“ enthalten.")
                            .arg(QString(path).replace(QChar(0), u'?')));
        co_return;
    }
    const CollectionSource src = m_model.source(collection);
    if (!src.matches(path)) {
        const QString patterns = src.patterns ? src.patterns->join(QStringLiteral(", ")) : tr("direkt im Ordner");
        m_model.setErrorMessage(tr("„%1“ würde die Website nicht anzeigen: Die Collection liest nur Dateien nach dem Muster %2.")
                            .arg(path, patterns));
        co_return;
    }
    // With base "src/content/blog" and path "hallo.md" this is "src/content/blog/hallo.md", the
    // form used for writing, messages and revealing.
    const QString sitePath = src.base + u'/' + path;
    QString absolute;
    try {
        absolute = SiteFiles::writeTarget(root, sitePath);
    } catch (const std::exception &error) {
        m_model.setErrorMessage(tr("Anlegen fehlgeschlagen: ") + Ravelsund::describe(error));
        co_return;
    }
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    if (QFileInfo::exists(absolute) || QFileInfo(absolute).isSymLink()) {
        m_model.setErrorMessage(tr("Unter %1 gibt es schon einen Eintrag. Bitte einen anderen Titel oder Kurznamen wählen.")
                            .arg(sitePath));
        co_return;
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::optional<QString> sample;
    try {
        sample = co_await dateSample(collection, *schema);
    } catch (const std::exception &error) {
        if (m_model.isOpenSite(site))
            m_model.setErrorMessage(tr("Anlegen fehlgeschlagen: ") + Ravelsund::describe(error));
        co_return;
    }
    if (!m_model.isOpenSite(site))
        co_return;
    // The pairs go to the engine for the file's text; the object built from them serves the
    // lookups by key for id and address.
    const ScriptEngine::Pairs values = EntryTemplate::initialValues(*schema, title, slug, now, sample);
    JSONValue::Object data;
    for (const auto &[key, value] : values)
        data.emplace(key, value); // the first value of a key wins

    // This has to wait for the initial values, since id and URL are computed from them, and has to
    // come before the write, so that a refused entry leaves no file behind.
    if (const std::optional<ServingPage> page = pageServingNewEntry(collection, path, data)) {
        m_model.setErrorMessage(tr("„%1“ würde die Website nicht anzeigen: Die Adresse %2 bedient schon %3. Astro baut dann "
                           "diese Seite, nicht den Eintrag. Bitte einen anderen Namen wählen.")
                            .arg(path, page->url, page->pageFile));
        co_return;
    }

    QString text;
    try {
        // Data files are given the text of the collection's first entry as an example, if there is
        // one; other files are built from values and schema alone.
        if (const std::optional<DataFile::Format> format = DataFile::formatOfPath(path)) {
            std::optional<QString> example;
            const auto list = m_model.entries().find(collection);
            if (list != m_model.entries().end() && !list->second.empty())
                example = SiteFiles::readUtf8(m_model.fileURL(list->second.front().relativePath));
            text = co_await engine->newDocumentText(values, *format, example, schema->raw);
        } else {
            text = co_await engine->newEntryText(values, schema->raw);
        }
        if (!m_model.isOpenSite(site))
            co_return;
        // A file made under the path meanwhile (by another window or
        // program) is never replaced: the file is only created new.
        if (!SiteFiles::createInside(root, sitePath, text.toUtf8())) {
            m_model.setErrorMessage(tr("Unter %1 gibt es schon einen Eintrag. Bitte einen anderen Titel oder Kurznamen wählen.")
                                .arg(sitePath));
            co_return;
        }
    } catch (const std::exception &error) {
        if (m_model.isOpenSite(site))
            m_model.setErrorMessage(tr("Anlegen fehlgeschlagen: ") + Ravelsund::describe(error));
        co_return;
    }
    m_model.noteOwnWrites({sitePath});

    try {
        co_await m_model.reloadAfterChange();
    } catch (const std::exception &error) {
        if (m_model.isOpenSite(site))
            m_model.setErrorMessage(tr("Anlegen fehlgeschlagen: ") + Ravelsund::describe(error));
        co_return;
    }
    if (!m_model.isOpenSite(site))
        co_return;
    m_model.revealing()->reveal(sitePath);

    const bool draft = data.count(QStringLiteral("draft")) > 0;
    const QString created = draft ? tr("Neu angelegt als Entwurf: ") + sitePath : tr("Neu angelegt: ") + sitePath;
    m_model.setStatus(created);

    if (!menu)
        co_return;
    const QString id = AstroID::glob(path, data);
    const std::optional<QString> url = m_model.sharedRoutes() ? m_model.routes()->urlOfEntry(collection, id) : std::nullopt;
    // The entry is already written and stays; only the menu link is left out.
    if (!url) {
        m_model.setErrorMessage(tr("Angelegt, aber nicht ins Menü aufgenommen: Für „%1“ fehlt das URL-Muster in .ravelsund.json.")
                            .arg(collection));
        co_return;
    }
    co_await m_model.menuLinks()->addToMenu(title, *url, *menu);
    if (!m_model.isOpenSite(site))
        co_return;
    // The menu addition's own status follows; one that did nothing leaves none.
    if (m_model.status() != created)
        m_model.setStatus(created + QStringLiteral(" · ") + m_model.status());
}

} // namespace Ravelsund
