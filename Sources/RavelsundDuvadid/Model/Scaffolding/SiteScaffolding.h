#pragma once

#include "Foundation/WriteEqual.h"
#include "Model/Menus/MenuPlace.h"
#include "Model/Scaffolding/NewCollectionResult.h"
#include "Model/SitePart.h"
#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>


namespace Ravelsund {

class SiteModel;
struct LayoutProps;
struct EntryTemplate;
namespace CollectionScaffold {
struct Plan;
}
namespace RouteScaffold {
struct Plan;
}

// Making new parts of the open site: an entry of a collection (with its
// place in a menu), a collection with its schema and first
// entry (rolled back when the site's own Astro does not make the schema), and
// the route pages of a collection in the style of a layout. The window's model
// owns it; the collection sheets take it from there (SiteModel::scaffolding()).
class SiteScaffolding : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit SiteScaffolding(SiteModel &model);
    ~SiteScaffolding() override;

    // How new entries of a collection are named, learnt from its entries.
    EntryTemplate entryTemplate(const QString &collection) const;
    // Whether new entries can be made in a collection: a glob source that
    // accepts the template's path (one folder deeper counts), and no TOML.
    bool canCreateEntries(const QString &collection) const;

    // Writes a new entry of a collection at path, with the title and slug
    // given, puts it into a menu when asked, and selects it.
    QCoro::Task<> createEntry(QString collection, QString title, QString slug, QString path,
                              std::optional<MenuPlace> menu);
    // The collection names an address pattern in the project configuration.
    bool hasURLPattern(const QString &collection) const;
    // An entry of the collection has the slug, or a file name that gives it.
    bool slugInUse(const QString &slug, const QString &collection) const;

    // Adds a collection to the content configuration (or writes a new one),
    // makes its folder, lets the site's own Astro generate its schema, then
    // reloads, creates the first entry and selects the collection's
    // overview. What it wrote is rolled back when the schema does not come.
    QCoro::Task<NewCollectionResult> createCollection(CollectionScaffold::Plan plan, QString firstTitle);
    // The site's package.json lists the MDX integration.
    bool hasMDX() const;
    // The names a new collection may not take.
    std::set<QString> takenCollectionNames() const;
    // The major version of the Astro installed in the site's node_modules.
    std::optional<int> astroMajorVersion() const;
    // The configuration file a creation edits or writes.
    QString overviewConfigFile() const;
    // The lines of a failed "astro sync" worth showing: from the first line
    // that mentions an error (else the last eight) up to a stack trace,
    // without "at " lines, at most 14.
    static QString syncExcerpt(const QStringList &lines);
    // Why no route pages can be made for a collection; nothing when they can.
    std::optional<QString> routeBlocker(const QString &collection) const;
    // The site's layouts under src/layouts, site-relative, in natural order.
    QStringList layoutFiles() const;
    // The props a layout takes; nothing when it cannot be found or read.
    std::optional<LayoutProps> layoutProps(const QString &path) const;
    // Writes the route pages in the layout's indentation and quotes, never
    // over an existing file; nothing on success, else the German failure.
    QCoro::Task<std::optional<QString>> createRoute(RouteScaffold::Plan plan);

private:
    // A date of the collection's entries, as they write it, for the new
    // entry's date field.
    QCoro::Task<std::optional<QString>> dateSample(QString collection, CollectionSchema schema);
    // The page file that serves a new entry's address, and that address.
    struct ServingPage
    {
        QString url;
        QString pageFile;
    };
    std::optional<ServingPage> pageServingNewEntry(const QString &collection, const QString &path,
                                                   const JSONValue::Object &data) const;
    // The marker of a creation while it writes and its sync runs.
    static QString createCollectionCommand();

    template <class T> void writeEqual(T &slot, T value, void (SiteScaffolding::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }
};

} // namespace Ravelsund
