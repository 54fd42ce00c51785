/*
 * Reads the site's menus, finds where an address is linked in them and writes changes back.
 * Reading goes through menuData, which joins the file's text, the parsed entry and the tree shape.
 * Adding, removing and relinking each wrap their edit in a MenuChange and leave lock, retries,
 * backup, write and reload to changeMenu. Much here awaits, and the user may select another entry
 * or open another site meanwhile, so the code notes the selection generation or the site identity
 * beforehand and compares it before it publishes or writes.
 */
#include "Model/Menus/MenuLinks.h"
#include "Model/Menus/MenuTarget.h"
#include "Model/Menus/MenuPlace.h"
#include "EntryDocuments/EntryPath.h"

#include "Model/OpenSite.h"
#include "Model/SiteModel.h"
#include "Model/Document/SiteBackups.h"
#include "Model/OpenSite.h"

#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/TreeShape.h"
#include "Foundation/DetachedTask.h"
#include "Foundation/Error.h"
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "Model/Document/FileLocks.h"
#include "SiteStructure/SiteRoutes.h"

#include <QFileInfo>

namespace Ravelsund {

MenuLinks::MenuLinks(SiteModel &model)
    : SitePart(model)
{
}

MenuLinks::~MenuLinks() = default;

// The reference points into the open site, which is replaced whole when another opens, so it must
// not be kept across an await.
const std::vector<MenuPlace> &MenuLinks::menuPlacements() const
{
    return m_model.openSite().menuPlacements;
}

const std::vector<MenuTarget> &MenuLinks::menuTargets() const
{
    return m_model.openSite().menuTargets;
}

// Gives nothing when the menu cannot be located or has no tree, and throws when its text cannot be
// read. changeMenu reports the exception, readableMenuData turns it into nothing.
QCoro::Task<std::optional<MenuLinks::MenuData>> MenuLinks::menuData(MenuRef menu)
{
    const std::shared_ptr<ScriptEngine> engine = m_model.sharedEngine();
    if (!engine)
        co_return std::nullopt;
    // The id names file and entry in one: "src/data/menus.json#main" splits into the file and
    // "main". Without the entry part there is no single menu to read.
    const EntryPath path = EntryPath::split(menu.id);
    if (!path.id)
        co_return std::nullopt;
    const std::optional<DataFile::Format> format = DataFile::formatOfPath(path.file);
    if (!format)
        co_return std::nullopt;
    std::optional<TreeShape> shape;
    // The schema of the menu's collection tells how its tree is built; without a detected shape no
    // path could be resolved.
    for (const CollectionSchema &candidate : m_model.schemas()) {
        if (candidate.name == menu.collection) {
            shape = TreeShape::detect(candidate.fields);
            break;
        }
    }
    if (!shape)
        co_return std::nullopt;
    // Read from inside the site only, links on the way included.
    if (!m_model.root() || !SiteFiles::isConfinedRelative(path.file) || !SiteFiles::resolveInside(*m_model.root(), path.file))
        co_return std::nullopt;
    const std::optional<QString> text = SiteFiles::readUtf8(m_model.fileURL(path.file));
    if (!text)
        throw Error(tr("%1 lässt sich nicht als UTF-8-Text lesen").arg(path.file));
    const DataFile file = co_await engine->dataFile(*text, *format);
    for (const DataFile::Entry &entry : file.entries) {
        if (entry.id != *path.id)
            continue;
        const JSONValue::Object *object = entry.data.objectValue();
        if (!object)
            co_return std::nullopt;
        // The text is kept beside the parsed data: changeMenu builds the new text from it and
        // compares the file with it before writing.
        co_return MenuData{*text, *object, std::move(*shape)};
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<MenuLinks::MenuData>> MenuLinks::readableMenuData(MenuRef menu)
{
    try {
        // Awaited inside the try, since only then do the task's exceptions reach the catch.
        co_return co_await menuData(std::move(menu));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QString MenuLinks::placeTrail(const MenuRef &menu, const IndexPath &path, const JSONValue::Object &data,
                              const TreeShape &shape) const
{
    if (path.empty())
        return tr("%1 (oberste Ebene)").arg(menu.title);
    return menu.title + QStringLiteral(" \u203A ") + shape.trail(path, data);
}

QCoro::Task<std::vector<MenuPlace>> MenuLinks::menuParents()
{
    std::vector<MenuPlace> places;
    // A copy, since the model's list can be replaced while a menu is being read.
    const std::vector<MenuRef> menus = m_model.menus();
    for (const MenuRef &menu : menus) {
        const std::optional<MenuData> read = co_await readableMenuData(menu);
        if (!read)
            continue;
        for (const IndexPath &path : read->shape.parents(read->data))
            places.push_back({menu, path, placeTrail(menu, path, read->data, read->shape)});
    }
    co_return places;
}

QCoro::Task<> MenuLinks::refreshMenuPlacements()
{
    // Noted before the first await; the generation tells afterwards whether the selection is still
    // the one these lists are for.
    const quint64 generation = m_model.selectionGeneration();
    const std::optional<QString> url = m_model.selectedEntryURL();
    const std::shared_ptr<const SiteRoutes> routes = m_model.sharedRoutes();
    const std::vector<MenuRef> menus = m_model.menus();
    std::vector<MenuPlace> placements;
    std::vector<MenuTarget> targets;
    // Without an address, routes or menus both lists stay empty and are still written below, which
    // clears what the former selection left.
    if (url && routes && !menus.empty()) {
        for (const MenuRef &menu : menus) {
            const std::optional<MenuData> read = co_await readableMenuData(menu);
            if (!read)
                continue;
            const std::vector<IndexPath> found = read->shape.placements(*url, read->data, *routes);
            for (const IndexPath &path : found)
                placements.push_back({menu, path, placeTrail(menu, path, read->data, read->shape)});
            for (const IndexPath &parent : read->shape.parents(read->data)) {
                bool taken = false;
                // Dropping the last index gives the parent a link hangs under: a link at {0, 2}
                // takes {0}, one at {3} takes the top level {}. A link deeper down does not mark
                // the places above its parent.
                for (const IndexPath &path : found)
                    taken = taken || IndexPath(path.begin(), path.end() - 1) == parent;
                targets.push_back({{menu, parent, placeTrail(menu, parent, read->data, read->shape)}, taken});
            }
        }
    }
    // Placements read for an entry no longer selected are dropped.
    if (generation != m_model.selectionGeneration())
        co_return;
    // Both lists are written after the last await, so a half-read state is not shown.
    writeEqual(m_model.openSite().menuPlacements, std::move(placements), &MenuLinks::menuPlacementsChanged);
    m_model.openSite().menuTargets = std::move(targets);
    emit menuTargetsChanged();
}

QCoro::Task<> MenuLinks::addSelectedEntry(MenuPlace place)
{
    const std::optional<QString> url = m_model.selectedEntryURL();
    // Address and title come from the saved state.
    if (!url || m_model.hasChanges())
        co_return;
    QString label = *url;
    // The title goes before the name. A value that is no string is passed over, and the address
    // stays as the label when neither fits.
    for (const char *key : {"title", "name"}) {
        const auto found = m_model.openSite().session->loadedData.find(QString::fromLatin1(key));
        if (found != m_model.openSite().session->loadedData.end() && found->second.stringValue()) {
            label = *found->second.stringValue();
            break;
        }
    }
    co_await addToMenu(label, *url, std::move(place));
}

QCoro::Task<> MenuLinks::addToMenu(QString label, QString url, MenuPlace place)
{
    const std::shared_ptr<const SiteRoutes> routes = m_model.sharedRoutes();
    if (!routes)
        co_return;
    const QString status = tr("Ins Menü aufgenommen: ") + place.trail + QStringLiteral(" \u203A ") + label;
    // Copied out because the change runs later, inside changeMenu and perhaps several times, and
    // works from its own captures. The routes are captured as a shared pointer, so the map lives
    // as long as the change does.
    const IndexPath under = place.path;
    // Named before the await: g++ 12 destroys the captured copies of a lambda
    // made inside an awaited expression twice.
    MenuChange change = [label, url, under, routes](const JSONValue::Object &data,
                                                    const TreeShape &shape) -> std::optional<JSONValue::Object> {
        // When the shape adds nothing, changeMenu ends without a write.
        const std::optional<TreeShape::Moved> added = shape.addLink(label, url, under, data, *routes);
        if (!added)
            return std::nullopt;
        return added->data;
    };
    co_await changeMenu(place.menu, status, std::move(change));
}

QCoro::Task<> MenuLinks::removeFromMenu(MenuPlace place)
{
    const IndexPath path = place.path;
    const QString status = tr("Aus dem Menü entfernt: ") + place.trail;
    MenuChange change = [path](const JSONValue::Object &data,
                               const TreeShape &shape) -> std::optional<JSONValue::Object> {
        return shape.remove(path, data);
    };
    co_await changeMenu(place.menu, status, std::move(change));
}

// Reads the menu, applies the change to its data and writes the file back. Text comes back only
// for a failure; a success and a silent stop both give nothing, so callers cannot tell these two
// apart. The change must work from the data it is handed and bear being repeated, for it runs anew
// on each attempt.
QCoro::Task<std::optional<QString>> MenuLinks::changeMenu(MenuRef menu, QString status, MenuChange change)
{
    const std::shared_ptr<ScriptEngine> engine = m_model.sharedEngine();
    if (!engine || !m_model.root())
        co_return std::nullopt;
    const EntryPath path = EntryPath::split(menu.id);
    const std::optional<DataFile::Format> format = DataFile::formatOfPath(path.file);
    // Refused before locking and reading, as no attempt could write such a file.
    if (format && DataFile::isReadOnly(*format)) {
        const QString message = tr("Das Menü steht in einer TOML-Datei; die kann die App nur lesen, nicht ändern.");
        m_model.setErrorMessage(message);
        co_return message;
    }
    // The change is for the site open now: once another opened, nothing of
    // it is read, written or said there.
    const QString root = *m_model.root();
    const quint64 site = m_model.siteIdentity();
    // The caller gets the text in either case; it is shown only while the same site is open.
    const auto fail = [this, site](const QString &description) {
        const QString message = tr("Menü ändern fehlgeschlagen: ") + description;
        if (m_model.isOpenSite(site))
            m_model.setErrorMessage(message);
        return message;
    };

    // Other changes of this file by this window wait; one made by another
    // program while the new text was built is not overwritten: the change
    // is made again on the file as it is then.
    FileLocks::Lock lock = co_await m_model.fileLocks().lock(path.file);
    // Attempts 0 to 3 make four tries at most. Both comparisons below share the count, and a
    // mismatch on the fourth try throws.
    for (int attempt = 0;; ++attempt) {
        // Waiting for the lock or the attempt before may have taken long enough for another site
        // to open.
        if (!m_model.isOpenSite(site))
            co_return std::nullopt;
        std::optional<MenuData> read;
        try {
            // Calls menuData and not readableMenuData, so that the reason why a file is unreadable
            // reaches the message.
            read = co_await menuData(menu);
        } catch (const std::exception &) {
            co_return fail(errorDescription(std::current_exception()));
        }
        if (!m_model.isOpenSite(site))
            co_return std::nullopt;
        if (!read || !path.id || !format)
            co_return std::nullopt;
        const std::optional<JSONValue::Object> changed = change(read->data, read->shape);
        if (!changed)
            co_return std::nullopt;

        try {
            const QString text = co_await engine->setDataEntry(*path.id, JSONValue(*changed), read->text, *format);
            if (!m_model.isOpenSite(site))
                co_return std::nullopt;
            const QString absolute = SiteFiles::writeTarget(root, path.file);
            // A file that is gone or no longer readable gives no text here and so counts as
            // changed too.
            if (SiteFiles::readUtf8(absolute) != read->text) {
                if (attempt < 3)
                    continue;
                throw FileError(tr("%1 wird gerade von einem anderen Programm geändert").arg(path.file));
            }
            const std::optional<QString> backupFailure = co_await m_model.backups()->backUp(path.file);
            if (!m_model.isOpenSite(site))
                co_return std::nullopt;
            // Compared once more, because the file may have changed while the backup was awaited.
            // No await may come between this check and the write, or other work of this thread
            // could slip in.
            if (SiteFiles::readUtf8(absolute) != read->text) {
                if (attempt < 3)
                    continue;
                throw FileError(tr("%1 wird gerade von einem anderen Programm geändert").arg(path.file));
            }
            // A failed backup does not stop the write; it is told in the status.
            if (backupFailure)
                status += QStringLiteral(" · ") + *backupFailure;
            // The file and wroteSiteFile get the same bytes, so the model is told exactly what was
            // written.
            const QByteArray bytes = text.toUtf8();
            SiteFiles::writeInside(root, path.file, bytes);
            // Released before the reload, so that other changes of this file need not wait for it.
            lock.release();
            m_model.wroteSiteFile(path.file, bytes);
            // Written by this window like a saved entry: the Git side commits it.
            m_model.noteOwnWrites({path.file});
            co_await m_model.reloadAfterChange();
        } catch (const std::exception &) {
            // Also takes the FileError thrown above after the last attempt.
            co_return fail(errorDescription(std::current_exception()));
        }
        break;
    }
    if (!m_model.isOpenSite(site))
        co_return std::nullopt;
    m_model.setStatus(status
              + (m_model.mode() == SiteMode::Git ? tr(" · noch nicht veröffentlicht") : tr(" · gespeichert")));
    co_return std::nullopt;
}

// Changes the menus one by one and gives the sum of their relinked items. The list of failures may
// be null; otherwise it must live until the task ends, as it is filled after awaits.
QCoro::Task<int> MenuLinks::relinkMenus(QString from, QString to, QStringList *failures)
{
    const std::shared_ptr<const SiteRoutes> routes = m_model.sharedRoutes();
    if (!routes)
        co_return 0;
    int count = 0;
    const quint64 site = m_model.siteIdentity();
    const std::vector<MenuRef> menus = m_model.menus();
    for (const MenuRef &menu : menus) {
        const std::optional<MenuData> read = co_await readableMenuData(menu);
        // The menus of a site opened meanwhile are none of this site's.
        if (!m_model.isOpenSite(site))
            break;
        // This first reading only tells whether the menu links to the old address at all, so menus
        // without such a link are not rewritten. changeMenu reads the file again under its lock.
        if (!read || read->shape.placements(from, read->data, *routes).empty())
            continue;
        // The change may be made again on a newer text: the last count holds.
        auto found = std::make_shared<int>(0);
        // The counter is shared, so what the change sets inside changeMenu can be read here after
        // the change itself was moved away.
        MenuChange change = [found, from, to, routes](const JSONValue::Object &data,
                                                      const TreeShape &shape) -> std::optional<JSONValue::Object> {
            TreeShape::Relinked relinked = shape.relink(from, to, data, *routes);
            *found = int(relinked.paths.size());
            return std::move(relinked.data);
        };
        const QString noStatus;
        // A failure is noted, and the loop goes on with the next menu.
        const std::optional<QString> failure = co_await changeMenu(menu, noStatus, std::move(change));
        if (failure && failures)
            *failures << *failure;
        // The change assigns the counter and does not add to it: 3 links on a first attempt and 2
        // on the repeated one add 2 here.
        count += *found;
    }
    co_return count;
}

} // namespace Ravelsund
