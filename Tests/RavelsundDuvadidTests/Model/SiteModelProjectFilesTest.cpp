/*
 * Checks what the model shows of a site's folder: the tree nodes, the files of the selected
 * folder, and the paths it will look up or reveal. A small site is written to disk, set as root
 * and scanned by awaiting updateProjectTree; the later checks read that scan together with the
 * sidebar selection. One more file next to the site serves as the target that no path may reach.
 */
#include "Model/SiteModel.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "SiteFixture.h"
#include "Support/RecordingWorkspace.h"

using namespace Ravelsund;

namespace {

class SiteModelProjectFiles : public Testing::SiteFixture
{};

TEST_F(SiteModelProjectFiles, NodesFilesAndLookupsStayInsideTheSite)
{
    RecordingWorkspace workspace;
    auto model = makeModel();
    // No site: nothing to find.
    EXPECT_TRUE(model->project()->projectNodes().empty());
    EXPECT_TRUE(model->project()->visibleProjectFiles().isEmpty());
    EXPECT_FALSE(model->project()->projectFileURL("."));
    EXPECT_FALSE(model->project()->canChangeProjectFiles());

    const QString root = m_folder.filePath("meine-site");
    for (const char *file : {"a.txt", "drafts/alt/x.md", "src/b.ts"}) {
        QDir().mkpath(QFileInfo(root + "/" + file).path());
        QFile(root + "/" + file).open(QIODevice::WriteOnly);
    }
    QFile ignore(root + "/.gitignore");
    ignore.open(QIODevice::WriteOnly);
    ignore.write("drafts/\n");
    ignore.close();
    // It lies beside the site folder and really exists, so the refusals further down cannot come
    // from a missing file.
    QFile(m_folder.filePath("geheim.txt")).open(QIODevice::WriteOnly);
    model->setRoot(root);
    Testing::awaitTask(model->project()->updateProjectTree());
    EXPECT_TRUE(model->project()->canChangeProjectFiles());

    const std::vector<SidebarNode> nodes = model->project()->projectNodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].id, SidebarItem::project(""));
    EXPECT_EQ(nodes[0].name, "meine-site");
    EXPECT_EQ(nodes[0].icon, "shippingbox");
    EXPECT_EQ(nodes[0].count, 2); // .gitignore and a.txt, not what lies deeper
    const SidebarNode &drafts = nodes[0].children->at(0);
    EXPECT_EQ(drafts.icon, "folder.badge.minus");
    // The pattern names drafts alone; the folder below it gets the same icon, and its only file,
    // x.md, is no node.
    EXPECT_EQ(drafts.children->at(0).icon, "folder.badge.minus");
    EXPECT_FALSE(drafts.children->at(0).children);
    EXPECT_EQ(nodes[0].children->at(1).icon, "folder");

    model->setSidebarSelection(SidebarItem::project(""));
    EXPECT_EQ(model->project()->visibleProjectFiles(), (QStringList{".gitignore", "a.txt"}));
    model->setSidebarSelection(SidebarItem::project("src"));
    EXPECT_EQ(model->project()->visibleProjectFiles(), QStringList{"src/b.ts"});
    model->setSidebarSelection(SidebarItem::project("src/b.ts"));
    EXPECT_TRUE(model->project()->visibleProjectFiles().isEmpty()); // a file is no folder

    EXPECT_EQ(model->project()->projectFileURL("src/b.ts"), root + "/src/b.ts");
    EXPECT_EQ(model->project()->projectFileURL("."), root);
    EXPECT_FALSE(model->project()->projectFileURL("src/fehlt.ts"));
    // The last path enters src, goes back to the root and then climbs one level above it.
    for (const QString &outside : {QString("../geheim.txt"), m_folder.filePath("geheim.txt"), QString("src/../../geheim.txt")})
        EXPECT_FALSE(model->project()->projectFileURL(outside)) << outside.toStdString();
    model->project()->revealProjectPath("../geheim.txt");
    model->project()->revealProjectPath("drafts");
    // Two reveals were asked for and one is recorded: the path outside the site never reached the
    // workspace.
    EXPECT_EQ(workspace.revealed, QList<QStringList>{{root + "/drafts"}});
}

} // namespace
