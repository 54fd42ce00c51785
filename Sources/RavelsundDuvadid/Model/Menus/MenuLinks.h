#pragma once

#include "Foundation/WriteEqual.h"
#include "EntryDocuments/TreeShape.h"
#include "EntryDocuments/ValidationReport.h"
#include "Model/Menus/MenuPlace.h"
#include "Model/Menus/MenuRef.h"
#include "Model/Menus/MenuTarget.h"
#include "Model/SitePart.h"
#include "ProjectModel/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>


namespace Ravelsund {

class SiteModel;

// The links of entries in the site's menus: where the selected entry is
// linked and could be linked, adding and removing such links, and pointing
// them to an entry's new address when it changes. The menus are data files
// of the open site, read and written through the script engine. The window's
// model owns this object; the menu placement view takes it from there
// (SiteModel::menuLinks()). It also edits the tree of a selected menu entry
// (a data entry of a tree shape) through the open document's draft; the
// tree editor takes it for that.
class MenuLinks : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit MenuLinks(SiteModel &model);
    ~MenuLinks() override;

    using IndexPath = std::vector<int>;

    // ---- Editing the selected menu tree (MenuLinks+Tree.cpp) ----
    // The selected node of a selected menu entry's tree, and the one to
    // select once the entry's load ends.
    const std::optional<IndexPath> &selectedNode() const;
    void setSelectedNode(std::optional<IndexPath> value);
    const std::optional<IndexPath> &pendingNode() const;
    void setPendingNode(std::optional<IndexPath> value);
    void moveNode(IndexPath path, IndexPath toParent, int index);
    void removeSelectedNode();
    void addNode(bool asChild);
    bool canAddChild() const;
    void moveSelectedNode(TreeShape::Step step);
    bool canMoveSelectedNode(TreeShape::Step step) const;
    // The messages of a node's own fields, by field name.
    std::map<QString, std::vector<ValidationReport::Note>> nodeMessages(const IndexPath &path) const;
    // One field of the selected node, read and written through the draft.
    std::optional<JSONValue> nodeValue(const QString &field) const;
    void setNodeValue(const QString &field, std::optional<JSONValue> value);

    struct AddressChange
    {
        QString file; // the changed entry's or page file's site path
        QString from;
        QString to;
        friend bool operator==(const AddressChange &, const AddressChange &) = default;
    };
    struct MenuData
    {
        QString text;
        JSONValue::Object data;
        TreeShape shape;
    };
    using MenuChange = std::function<std::optional<JSONValue::Object>(const JSONValue::Object &, const TreeShape &)>;
    // -- Menu placement of the selected entry (SiteModel+Menus.cpp) --
    // The menu nodes that link to the selected entry's address.
    const std::vector<MenuPlace> &menuPlacements() const;
    // Every place the selected entry could be linked under.
    const std::vector<MenuTarget> &menuTargets() const;
    // The places where a new entry can be linked, over all menus.
    QCoro::Task<std::vector<MenuPlace>> menuParents();
    // Links the selected (saved) entry as the last item under a place.
    QCoro::Task<> addSelectedEntry(MenuPlace place);
    // Removes a menu node with its sub-items.
    QCoro::Task<> removeFromMenu(MenuPlace place);
    QCoro::Task<> refreshMenuPlacements();
    // Points menu links to the new addresses and lists the entries that
    // still link to an old one (errorMessage); gives the status part.
    QCoro::Task<QString> followAddressChanges(std::vector<AddressChange> changes);
    // The menu's data; nothing also when it cannot be read (such a menu is
    // passed over).
    QCoro::Task<std::optional<MenuData>> readableMenuData(MenuRef menu);
    // Adds a link to a new entry to a menu (a new entry's "in das Menü").
    QCoro::Task<> addToMenu(QString label, QString url, MenuPlace place);

signals:
    void selectedNodeChanged();
    void pendingNodeChanged();
    void menuPlacementsChanged();
    void menuTargetsChanged();

private:
    QCoro::Task<std::optional<MenuData>> menuData(MenuRef menu);
    QString placeTrail(const MenuRef &menu, const IndexPath &path, const JSONValue::Object &data,
                       const TreeShape &shape) const;
    // Gives the failure's text when the change could not be written.
    QCoro::Task<std::optional<QString>> changeMenu(MenuRef menu, QString status, MenuChange change);
    QCoro::Task<int> relinkMenus(QString from, QString to, QStringList *failures = nullptr);

    template <class T> void writeEqual(T &slot, T value, void (MenuLinks::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }
};

} // namespace Ravelsund
