/*
 * Gathers what the model knows about one collection into a value for display and derives notes
 * from it. overview() copies the facts first and then reads them back from the result to decide on
 * the notes, so a fact has to be filled in before the note that depends on it. folderPages() runs
 * on request and matches entry addresses against the route map to find the page above each folder.
 * Both only read the model, and without a route map the folder pages and hidden entries stay
 * empty.
 */
#include "Model/Lists/CollectionOverviews.h"
#include "Model/SiteModel.h"
#include "Model/Preview/TrialBuild.h"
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

CollectionOverviews::CollectionOverviews(const SiteModel &model)
    : m_model(model)
{
}

std::vector<CollectionOverview::FolderPage> CollectionOverviews::folderPages(const QString &collection) const
{
    // The rule of folderPage() for the top level and every folder, with one
    // pass over the entries instead of one per folder.
    std::vector<CollectionOverview::FolderPage> pages;
    // The route map is dereferenced for each folder further down, so its absence has to end the
    // work here.
    if (!m_model.routes())
        return pages;
    const auto list = m_model.entries().find(collection);
    if (list == m_model.entries().end())
        return pages;
    const TrialBuild::EntryURLs urls = m_model.trialBuild()->entryURLsByFile(collection);
    // Only glob entries are sorted into folders. Entries of any other loader all count towards the
    // top level, so such a collection gets one page at most.
    const bool glob = m_model.source(collection).loader.kind == CollectionSource::Loader::Kind::Glob;
    std::map<QString, std::set<QString>> parents;
    for (const EntryRef &entry : list->second) {
        // An entry without a known address says nothing about its folder's page and is passed
        // over.
        const auto url = urls.constFind(entry.relativePath);
        if (url == urls.constEnd())
            continue;
        const QString folder = glob ? EntryFolderPath::folder(m_model.pathInCollection(entry), entry.relativePath) : QString();
        // A set keeps each parent address once: ten entries below the same address leave one
        // element, entries below two addresses leave two.
        if (const std::optional<QString> parent = FolderAddress::ofEntry(entry.relativePath, *url))
            parents[folder].insert(*parent);
    }
    // Only folders that hold entries can have a page: the top level first,
    // then the folders in the order folders() gives them.
    QStringList folderList;
    for (const auto &[folder, addresses] : parents) {
        if (!folder.isEmpty())
            folderList << folder;
    }
    // The map iterates in plain string order, so the names are sorted again by the language's
    // rules.
    std::stable_sort(folderList.begin(), folderList.end(), TextOrder::localizedStandardLess);
    folderList.prepend(QString());
    for (const QString &folder : folderList) {
        const auto found = parents.find(folder);
        // The top level is in the list even when no entry lies there, hence the look-up. A folder
        // whose entries sit below two different addresses has no single page and is left out.
        if (found == parents.end() || found->second.size() != 1)
            continue;
        const QString address = *found->second.begin();
        if (const std::optional<QString> file = m_model.routes()->pageFile(address))
            pages.push_back({folder, m_model.routes()->written(address), *file});
    }
    return pages;
}

std::optional<CollectionOverview> CollectionOverviews::overview(const QString &collection, bool withFolderPages) const
{
    // The root is dereferenced for the configuration file below.
    if (!m_model.root())
        return std::nullopt;
    const auto schema = std::find_if(m_model.schemas().begin(), m_model.schemas().end(),
                                     [&](const CollectionSchema &s) { return s.name == collection; });
    if (schema == m_model.schemas().end())
        return std::nullopt;

    using Severity = CollectionOverview::Severity;
    CollectionOverview result;
    result.name = collection;
    result.source = m_model.source(collection);
    result.fields = schema->fields;
    result.configFile = ContentConfig::file(*m_model.root());
    if (const auto configured = m_model.projectConfig().collections.find(collection);
        configured != m_model.projectConfig().collections.end())
        result.url = configured->second.url;
    result.urlGuessed = m_model.guessedURLCollections().count(collection) > 0;
    if (const auto routes = m_model.collectionRouteFiles().find(collection); routes != m_model.collectionRouteFiles().end())
        result.routeFiles = routes->second;
    if (withFolderPages)
        result.folderPages = folderPages(collection);
    // Most collections hide nothing: the entries' identifiers are worked out
    // only when a page hides an entry of this collection.
    if (m_model.routes()) {
        // The slash keeps a collection "blog" from matching the keys of "blog2".
        const QString prefix = collection + u'/';
        const QHash<QString, QString> &hidden = m_model.routes()->shadowedEntries();
        if (std::any_of(hidden.keyBegin(), hidden.keyEnd(), [&](const QString &key) { return key.startsWith(prefix); }))
            result.shadowed = m_model.trialBuild()->shadowed(collection);
    }
    if (const auto list = m_model.entries().find(collection); list != m_model.entries().end())
        result.entryCount = int(list->second.size());

    const CollectionSource &src = result.source;
    const bool glob = src.loader.kind == CollectionSource::Loader::Kind::Glob;
    // Notes keep the order they are added in, not that of their weight. Each gets a new id, so ids
    // do not carry over from one overview to the next.
    auto note = [&](Severity severity, QString text) { result.notes.push_back({QUuid::createUuid(), severity, std::move(text)}); };
    if (const std::optional<QString> reason = m_model.unsupportedReason(collection))
        note(Severity::Locked, *reason);
    // An assumed source gets this note and a source that was read may get the next one, never
    // both.
    if (src.isAssumed && glob)
        note(Severity::Warning,
             tr("Ordner angenommen (%1): In %2 war kein glob()-Loader für diese Collection lesbar.")
                 .arg(src.base, result.configFile.value_or(QStringLiteral("content.config.ts"))));
    if (!src.isAssumed && glob && !src.patterns)
        note(Severity::Warning, tr("Muster nicht lesbar: Die App nimmt nur Dateien direkt im Ordner an und bietet keine "
                                   "Unterordner an."));
    // With neither address pattern nor route file this warning is given; with a route file but no
    // pattern, only the milder note below. A configured pattern rules out both, even when no route
    // file was found.
    if (glob && !result.url && result.routeFiles.isEmpty())
        note(Severity::Warning,
             tr("Keine Route gefunden: Keine Datei in src/pages lädt diese Collection mit getCollection(). Die Einträge "
                "erscheinen dann nicht als eigene Seiten – außer die Seiten kommen aus einem Paket oder über eine "
                "Hilfsfunktion."));
    else if (glob && !result.url)
        note(Severity::Info, tr("Kein URL-Muster: Die Linkprüfung kennt die Adressen der Einträge nicht. Ableiten ließ "
                                "es sich nicht; in .ravelsund.json eintragen."));
    if (src.customIDs)
        note(Severity::Info, tr("Eigene IDs (generateId): Adressen mit {id} kann die App nicht bilden."));
    // Both values go into one arg() call, so a title that itself contains "%2" is shown as
    // written.
    for (const ShadowedEntry &hidden : result.shadowed)
        note(Severity::Warning,
             tr("„%1“ erscheint nicht: Die Adresse bedient schon %2.").arg(hidden.entry.title, hidden.file));
    // The count is also zero when the model has no list for this collection.
    if (glob && result.entryCount == 0)
        note(Severity::Info, tr("Noch keine Einträge: Astro warnt beim Build, wenn ein glob()-Ordner leer ist."));
    return result;
}

} // namespace Ravelsund
