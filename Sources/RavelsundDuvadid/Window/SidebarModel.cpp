/*
 * Presents the site as a tree of rows for the sidebar. build() creates a complete tree from the
 * model, and refresh() compares it with the shown one: with equal shape the values are copied into
 * the existing rows, otherwise the tree is swapped in a model reset. Model signals go through
 * scheduleRefresh(), which merges bursts into one refresh. Each index carries a pointer to its
 * Row, so rows may be freed only within a reset.
 */
#include "Window/SidebarModel.h"

#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"
#include "Model/Lists/CollectionOverviews.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Window/RowRoles.h"

#include <QTimer>

namespace Ravelsund {

// A node of the tree. It owns its children, while `parent` and `index` are the way back that
// parent() needs to make an index without searching. Section headers have no `item`.
struct SidebarModel::Row
{
    bool section = false;
    std::optional<SidebarItem> item;
    QString name;
    QString symbol;
    qsizetype count = 0;
    bool secondary = false;
    bool locked = false;
    QString toolTip;
    Row *parent = nullptr;
    int index = 0;
    std::vector<std::unique_ptr<Row>> children;

    // The one place that sets `parent` and `index`; a row put into `children` directly would break
    // navigation. The returned pointer stays valid as the vector grows, because the rows live on
    // the heap.
    Row *add(std::unique_ptr<Row> child)
    {
        child->parent = this;
        child->index = int(children.size());
        children.push_back(std::move(child));
        return children.back().get();
    }
    // Same rows in the same places: values may differ.
    bool sameShape(const Row &other) const
    {
        // Names are not compared here: a renamed row with the same item keeps the shape and is
        // handled as a changed value.
        if (section != other.section || item != other.item || children.size() != other.children.size())
            return false;
        for (size_t i = 0; i < children.size(); ++i) {
            if (!children[i]->sameShape(*other.children[i]))
                return false;
        }
        return true;
    }
    bool sameValues(const Row &other) const
    {
        // Has to cover each field that refresh() copies; a field left out here would not be
        // updated if it changed alone.
        return name == other.name && symbol == other.symbol && count == other.count && secondary == other.secondary &&
               locked == other.locked && toolTip == other.toolTip;
    }
};

SidebarModel::SidebarModel(SiteModel *model, QObject *parent)
    : QAbstractItemModel(parent), m_model(model), m_root(std::make_unique<Row>())
{
    // The list works because these signals share one member pointer type. Signals of other classes
    // are connected separately below.
    for (auto signal : {&SiteModel::schemasChanged, &SiteModel::sourcesChanged, &SiteModel::entriesChanged,
                        &SiteModel::modeChanged, &SiteModel::rootChanged, &SiteModel::workRootChanged,
                        &SiteModel::collectionRouteFilesChanged,
                        &SiteModel::projectConfigChanged, &SiteModel::guessedURLCollectionsChanged,
                        &SiteModel::routesChanged})
        connect(m_model, signal, this, &SidebarModel::scheduleRefresh);
    connect(m_model->project(), &SiteProjectFiles::projectTreeChanged, this, &SidebarModel::scheduleRefresh);
    connect(m_model->media(), &SiteMedia::mediaFilesChanged, this, &SidebarModel::scheduleRefresh);
    // Built directly, without a reset, as no view can be attached yet.
    m_root = build();
}

SidebarModel::~SidebarModel() = default;

void SidebarModel::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // Runs when control returns to the event loop, so several signals in one turn cause one
    // rebuild. With `this` as context the call is dropped if the model is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // A direct refresh() in the meantime has cleared the flag, and the queued one then has
        // nothing to do.
        if (m_refreshQueued)
            refresh();
    });
}

void SidebarModel::refresh()
{
    m_refreshQueued = false;
    std::unique_ptr<Row> fresh = build();
    // Keeping the Row objects leaves existing indexes valid, so views keep their selection and
    // expanded branches when just a count or a symbol changes.
    if (fresh->sameShape(*m_root)) {
        // Take the new values row by row and announce the rows that changed.
        std::function<void(Row &, Row &, const QModelIndex &)> take = [&](Row &old, Row &now, const QModelIndex &at) {
            // The old child count is enough for both trees, since sameShape() has compared them at
            // every level.
            for (size_t i = 0; i < old.children.size(); ++i) {
                Row &o = *old.children[i];
                Row &n = *now.children[i];
                const QModelIndex index = createIndex(int(i), 0, &o);
                if (!o.sameValues(n)) {
                    o.name = n.name;
                    o.symbol = n.symbol;
                    o.count = n.count;
                    o.secondary = n.secondary;
                    o.locked = n.locked;
                    o.toolTip = n.toolTip;
                    emit dataChanged(index, index);
                }
                // Goes down even when this row is unchanged, as a deeper one may differ.
                take(o, n, index);
            }
            Q_UNUSED(at)
        };
        take(*m_root, *fresh, {});
        return;
    }
    // Must come before the move, which frees the old rows that existing indexes point to.
    beginResetModel();
    m_root = std::move(fresh);
    endResetModel();
    // Sent after the reset, so a listener can already look up rows of the new tree with indexOf().
    emit rowsReplaced();
}

// Copies a node and its subtree below `parent`. `content` tells the two sources apart: collection
// locks apply to content nodes, the .gitignore mark to project nodes.
void SidebarModel::addNode(Row &parent, const SidebarNode &node, bool content) const
{
    auto row = std::make_unique<Row>();
    row->item = node.id;
    row->name = node.name;
    row->symbol = node.icon;
    row->count = node.count;
    if (content && node.id.kind == SidebarItem::Kind::Collection) {
        // The reason a collection is unsupported becomes the tooltip. The row remains selectable;
        // isLocked() is how callers tell it apart.
        if (std::optional<QString> reason = m_model->unsupportedReason(node.id.name)) {
            row->locked = true;
            row->symbol = QStringLiteral("lock.doc");
            row->secondary = true;
            row->toolTip = *reason;
        }
    }
    // The icon name is the mark of an ignored item here, so it must match the one the project
    // nodes use.
    if (!content && node.icon == QLatin1String("folder.badge.minus")) {
        row->secondary = true;
        row->toolTip = tr("Steht in .gitignore: wird nicht veröffentlicht");
    }
    Row *added = parent.add(std::move(row));
    if (node.children) {
        for (const SidebarNode &child : *node.children)
            addNode(*added, child, content);
    }
}

std::unique_ptr<SidebarModel::Row> SidebarModel::build() const
{
    auto root = std::make_unique<Row>();
    // Without an open site the tree is empty, with no section headers either.
    if (!m_model->root())
        return root;

    auto content = std::make_unique<Row>();
    content->section = true;
    content->name = tr("Inhalte");
    Row *contentRow = root->add(std::move(content));
    auto pages = std::make_unique<Row>();
    pages->item = SidebarItem::pages();
    pages->name = tr("Seiten");
    pages->symbol = QStringLiteral("globe");
    pages->toolTip = tr("Die Website als Adressbaum: feste Seiten und Einträge, die Seiten erzeugen");
    contentRow->add(std::move(pages));
    for (const SidebarNode &node : m_model->sidebarNodes())
        addNode(*contentRow, node, true);
    // The bin exists in Git mode alone, so switching to or from it changes the shape and leads to
    // a reset.
    if (m_model->mode() == SiteMode::Git) {
        auto trash = std::make_unique<Row>();
        trash->item = SidebarItem::trash();
        trash->name = tr("Papierkorb");
        trash->symbol = QStringLiteral("trash");
        // find() rather than operator[], because there may be no list for the bin; the count is
        // then 0.
        const auto list = m_model->entries().find(SiteModel::trashCollection());
        trash->count = list == m_model->entries().end() ? 0 : qsizetype(list->second.size());
        contentRow->add(std::move(trash));
    }

    auto media = std::make_unique<Row>();
    media->section = true;
    media->name = tr("Medien");
    Row *mediaRow = root->add(std::move(media));
    auto library = std::make_unique<Row>();
    library->item = SidebarItem::media();
    library->name = tr("Alle Medien");
    library->symbol = QStringLiteral("photo.on.rectangle");
    library->count = qsizetype(m_model->media()->mediaFiles().size());
    library->toolTip = tr("Bilder und andere Medien aus src/ und public/, mit „verwendet in …“");
    mediaRow->add(std::move(library));

    auto collections = std::make_unique<Row>();
    collections->section = true;
    collections->name = tr("Collections");
    Row *collectionsRow = root->add(std::move(collections));
    for (const CollectionSchema &schema : m_model->schemas()) {
        // May be empty; collectionSymbol() and collectionHelp() both accept that.
        const std::optional<CollectionOverview> overview = m_model->overviews()->overview(schema.name, false);
        auto row = std::make_unique<Row>();
        row->item = SidebarItem::collectionInfo(schema.name);
        row->name = schema.name;
        row->symbol = collectionSymbol(overview);
        row->toolTip = collectionHelp(overview);
        collectionsRow->add(std::move(row));
    }

    auto project = std::make_unique<Row>();
    project->section = true;
    project->name = tr("Projekt");
    Row *projectRow = root->add(std::move(project));
    for (const SidebarNode &node : m_model->project()->projectNodes())
        addNode(*projectRow, node, false);
    return root;
}

// Joins the source and the routes of a collection. Base "src/content/blog" with one route file
// "a.astro" gives "src/content/blog · a.astro". Without a base, a File loader with the text
// "data.json" gives file("data.json") in the first half.
QString SidebarModel::collectionHelp(const std::optional<CollectionOverview> &overview)
{
    if (!overview)
        return QString();
    const CollectionSource &src = overview->source;
    QString place = src.base;
    if (place.isEmpty()) {
        switch (src.loader.kind) {
        case CollectionSource::Loader::Kind::File:
            place = QStringLiteral("file(\"") + src.loader.text + QStringLiteral("\")");
            break;
        case CollectionSource::Loader::Kind::Other:
            place = src.loader.text;
            break;
        case CollectionSource::Loader::Kind::Glob:
            place = QStringLiteral("glob()");
            break;
        }
    }
    const QString routes =
        overview->routeFiles.isEmpty() ? tr("keine Route gefunden") : overview->routeFiles.join(QStringLiteral(", "));
    // The two-argument arg() replaces both places in one pass, so a "%2" inside `place` is left as
    // it is.
    return tr("%1 · %2").arg(place, routes);
}

QString SidebarModel::collectionSymbol(const std::optional<CollectionOverview> &overview)
{
    // A missing overview counts as Info and gets the plain stack symbol.
    switch (overview ? overview->severity() : CollectionOverview::Severity::Info) {
    case CollectionOverview::Severity::Warning:
        return QStringLiteral("exclamationmark.triangle");
    case CollectionOverview::Severity::Locked:
        return QStringLiteral("lock.rectangle.stack");
    case CollectionOverview::Severity::Info:
        break;
    }
    return QStringLiteral("rectangle.stack");
}

QModelIndex SidebarModel::collectionsSection() const
{
    for (const auto &child : m_root->children) {
        // Found by its translated title, which must stay the same text as in build(). The section
        // test rules out a collection that happens to have this name.
        if (child->section && child->name == tr("Collections"))
            return createIndex(child->index, 0, child.get());
    }
    return {};
}

// An invalid index stands for the invisible root, as is usual in Qt models. A valid one must come
// from this model and from the current tree.
SidebarModel::Row *SidebarModel::rowOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Row *>(index.internalPointer()) : m_root.get();
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex &parent) const
{
    const Row *owner = rowOf(parent);
    if (column != 0 || row < 0 || row >= int(owner->children.size()))
        return {};
    return createIndex(row, 0, owner->children[size_t(row)].get());
}

QModelIndex SidebarModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Row *row = rowOf(child);
    // Top-level rows report no parent, because m_root itself has no index.
    if (!row->parent || row->parent == m_root.get())
        return {};
    return createIndex(row->parent->index, 0, row->parent);
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    // By Qt convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return int(rowOf(parent)->children.size());
}

int SidebarModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Row *row = rowOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->name;
    case Qt::ToolTipRole:
        // An invalid QVariant tells the view that there is no tooltip.
        return row->toolTip.isEmpty() ? QVariant() : QVariant(row->toolTip);
    case RowRoles::Symbol:
        return row->symbol;
    case RowRoles::Count:
        return row->count;
    case RowRoles::Secondary:
        return row->secondary;
    case RowRoles::Section:
        return row->section;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headers stay enabled, so they can be opened and closed but not selected.
    if (rowOf(index)->section)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

std::optional<SidebarItem> SidebarModel::item(const QModelIndex &index) const
{
    if (!index.isValid())
        return std::nullopt;
    return rowOf(index)->item;
}

bool SidebarModel::isLocked(const QModelIndex &index) const
{
    return index.isValid() && rowOf(index)->locked;
}

// Searches depth first and returns the first match: a row's subtree is searched before its next
// sibling. Headers hold no item and so cannot match. The result is invalid if the item is not in
// the tree, for example the bin outside Git mode.
QModelIndex SidebarModel::indexOf(const SidebarItem &item) const
{
    std::function<QModelIndex(const Row &)> find = [&](const Row &row) -> QModelIndex {
        for (const auto &child : row.children) {
            if (child->item == item)
                return createIndex(child->index, 0, child.get());
            const QModelIndex below = find(*child);
            if (below.isValid())
                return below;
        }
        return {};
    };
    return find(*m_root);
}

} // namespace Ravelsund
