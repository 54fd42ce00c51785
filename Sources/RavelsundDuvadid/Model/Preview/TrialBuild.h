#pragma once

#include "Foundation/WriteEqual.h"
#include "Model/Lists/EntryRef.h"
#include "Model/Lists/FolderPage.h"
#include "Model/Lists/ShadowedEntry.h"
#include "Model/SitePart.h"
#include "SiteStructure/BuiltSite.h"
#include "SiteStructure/SitePageNode.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>


namespace Ravelsund {

class SiteModel;

// The pages of the open site and its trial build: the tree of addresses
// from page files, routes, entries and the last build's pages, the consent
// to build, the build itself into a temporary folder, and opening a page's
// source. The window's model owns it; the pages view takes it from there
// (SiteModel::trialBuild()).
class TrialBuild : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit TrialBuild(SiteModel &model);
    ~TrialBuild() override;

    // The last trial build's pages and when it ended (kept with the open
    // site: another site begins without them).
    const std::optional<std::vector<BuiltSite::Page>> &builtPages() const;
    void setBuiltPages(std::optional<std::vector<BuiltSite::Page>> value);
    const std::optional<QDateTime> &builtAt() const;
    void setBuiltAt(std::optional<QDateTime> value);
    bool isBuildingStructure() const { return m_isBuildingStructure; }
    void setIsBuildingStructure(bool value) { writeEqual(m_isBuildingStructure, value, &TrialBuild::isBuildingStructureChanged); }
    // The site's pages as a tree of addresses: page files and routes, the
    // entries with an address (not those of the trash) and the pages of the
    // last trial build. Computed on each call: callers keep the result and
    // ask again when routes, entries or builtPages change.
    std::vector<SitePageNode> sitePageTree() const;
    // Records that the user allows trial builds of the open site.
    void allowBuildStructure();
    bool isBuildStructureAllowed() const;
    // Builds the open site once into a temporary folder (always removed
    // afterwards), matches the built pages to their sources and keeps them
    // in builtPages; the outcome goes to status or errorMessage. Does not
    // ask for consent; a second call while one runs does nothing.
    QCoro::Task<> buildStructure();
    // Opens the source of a page: the entry in the editor, a page file in
    // the project browser; nothing for a page only the build knows.
    void openPage(const SitePage &page);
    // ---- Pages of folders and entries they hide (TrialBuild+FolderPages.cpp) ----
    // Site addresses of the listed entries by relative path (glob sources
    // only), of every collection or only of one.
    using EntryURLs = QHash<QString, QString>;
    EntryURLs entryURLsByFile(const std::optional<QString> &only = std::nullopt) const;
    // The page file that serves the address above a folder's entries ("" is
    // the collection's top level), when all of them agree on that address.
    std::optional<FolderPage> folderPage(const QString &collection, const QString &folder,
                                         const std::optional<EntryURLs> &urls = std::nullopt) const;
    // The entries (of the list given, else of the collection) whose address
    // a page file serves instead.
    std::vector<ShadowedEntry> shadowed(const QString &collection,
                                        const std::optional<std::vector<EntryRef>> &among = std::nullopt) const;
    // The same for the sidebar selection; nothing for the trash.
    std::optional<FolderPage> selectedFolderPage() const;
    std::vector<ShadowedEntry> shadowedInSelectedFolder() const;

    // The site command a trial build holds while it runs.
    static QString buildStructureCommand();
    // The shell command line that builds the site into folder.
    static QString buildStructureCommandLine(const QString &folder);
    // The user-defaults key of the sites that allow trial builds.
    static QString buildStructureAllowedKey() { return QStringLiteral("buildStructureAllowed"); }
    // Takes a site the window leaves out of the trial-build consent.
    static void forgetBuildStructure(const QString &folder);

signals:
    void builtPagesChanged();
    void builtAtChanged();
    void isBuildingStructureChanged();

private:
    bool m_isBuildingStructure = false;

private:

    template <class T> void writeEqual(T &slot, T value, void (TrialBuild::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }
};

} // namespace Ravelsund
