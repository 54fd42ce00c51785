// Trees and in-memory indexes over real repositories made with the real git:
// reading texts and folders, staging merged texts, restoring entries (with
// their own folder only), the conflicts libgit2 leaves, merge bases and the
// combined message of a squash commit.

#include "Git/GitError.h"
#include "Git/GitErrorOf.h"
#include "Git/GitIndex.h"
#include "Git/GitRepository.h"
#include "Support/GitTestTools.h"

#include <QTemporaryDir>
#include <git2.h>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// Gives each test an empty repository in its own temporary folder. History is made with git
// commands in the working folder and then read back through GitRepository.
class GitTreeIndex : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_repo = std::make_unique<GitRepository>(GitRepository::initialize(work(), "main", false));
    }
    QString work() const { return m_dir.path(); }
    GitRepository &repo() { return *m_repo; }

    // Writes the files, stages the whole working folder and returns the new HEAD. Files not named
    // stay as they are, and deletions already made with "git rm" go into the commit. An empty list
    // works too, because empty commits are allowed.
    GitOid commit(const QList<std::pair<QString, QByteArray>> &files, const QString &message = "c")
    {
        for (const auto &[path, content] : files)
            writeFile(work(), path, content);
        git(work(), {"add", "-A"});
        git(work(), {"commit", "-q", "--allow-empty", "-m", message});
        return repo().oid("HEAD");
    }
    GitTree headTree() { return repo().tree(repo().oid("HEAD")); }
    // An in-memory index holding the tree.
    GitIndex indexOf(const GitTree &tree)
    {
        git_index *index = nullptr;
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_EQ(git_index_new(&index), 0);
        EXPECT_EQ(git_index_read_tree(index, tree.raw()), 0);
        return GitIndex(index);
    }
    // An index keeps its entries sorted by path, so the result can be compared with a sorted list
    // whatever the order of the changes.
    QStringList pathsOf(const GitIndex &index)
    {
        QStringList paths;
        for (size_t i = 0; i < git_index_entrycount(index.raw()); ++i)
            paths << QString::fromUtf8(git_index_get_byindex(index.raw(), i)->path);
        return paths;
    }

    // Declared before the repository, so it is destroyed after it and the folder is removed only
    // once the repository object is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<GitRepository> m_repo;
};

TEST_F(GitTreeIndex, readsTextsEntriesAndFolders)
{
    // The literal is split after \xff because the b would otherwise be read as a further hex
    // digit.
    commit({{"empty.md", ""},
            {"bad.md", QByteArray("a\xff"
                                  "b")},
            {"blog/post/index.md", "i"},
            {"blog/post/img/b.png", "png"},
            {"blog/post/a.txt", "a"}});
    const GitTree tree = headTree();
    // An empty file gives an empty string, while a folder or a missing path gives nullopt. An
    // invalid byte does not make the text fail: it becomes U+FFFD.
    EXPECT_EQ(tree.text("empty.md"), QString(""));
    EXPECT_EQ(tree.text("bad.md"), QString("a\uFFFDb"));
    EXPECT_EQ(tree.text("blog/post"), std::nullopt);
    EXPECT_EQ(tree.text("missing.md"), std::nullopt);
    ASSERT_TRUE(tree.entry("blog/post").has_value());
    EXPECT_EQ(tree.entry("blog/post")->mode, unsigned(GIT_FILEMODE_TREE));
    EXPECT_EQ(tree.entry("nope"), std::nullopt);

    QStringList files;
    for (const auto &entry : tree.files("blog"))
        files << entry.path;
    // The listing descends into subfolders and gives paths from the root of the tree, not from the
    // folder asked for.
    EXPECT_EQ(files, QStringList({"blog/post/a.txt", "blog/post/img/b.png", "blog/post/index.md"}));
    // A path that is a file, or that does not exist, gives an empty list and no error.
    EXPECT_TRUE(tree.files("empty.md").empty());
    EXPECT_TRUE(tree.files("nothing").empty());
}

TEST_F(GitTreeIndex, putStagesAPlainFileAndRemoveIgnoresMissingPaths)
{
    commit({{"a.md", "a"}});
    GitIndex index = indexOf(headTree());
    index.put("neu/b.md", "Grüße", repo());
    const git_index_entry *entry = git_index_get_bypath(index.raw(), "neu/b.md", 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mode, unsigned(GIT_FILEMODE_BLOB));
    // The size counts UTF-8 bytes: five characters, of which ü and ß take two bytes each, make 7.
    EXPECT_EQ(entry->file_size, 7u);
    index.removeEntry("gibt-es-nicht.md");
    index.removeEntry("a.md");
    EXPECT_EQ(pathsOf(index), QStringList({"neu/b.md"}));
}

// A folder entry comes back with its own folder; a single file alone; an
// "index" entry at the top or at a collection's base (beside entries the
// deleting side still has) only as itself; nothing already settled is touched.
TEST_F(GitTreeIndex, restoreEntryBringsBackOnlyTheEntrysOwnFiles)
{
    // This first commit keeps every file reachable through its tree after the removal below;
    // entries are restored from there.
    const GitOid full = commit({{"index.md", "top"},
                                {"blog/index.md", "base"},
                                {"blog/other.md", "other"},
                                {"blog/post/index.md", "post"},
                                {"blog/post/bild.png", "png"},
                                {"blog/post.md", "single"}});
    const GitTree kept = repo().tree(full);
    git(work(), {"rm", "-q", "-r", "blog/post", "blog/index.md", "index.md", "blog/post.md"});
    commit({}, "removed");
    const GitTree removed = headTree();

    struct Case
    {
        QString path;
        // Paths that are already decided. In the second case the picture is listed here and so
        // does not come back with its entry.
        QSet<QString> settled;
        QStringList expected;
    } cases[] = {
        {"blog/post/index.md", {}, {"blog/other.md", "blog/post/bild.png", "blog/post/index.md"}},
        {"blog/post/index.md", {"blog/post/bild.png"}, {"blog/other.md", "blog/post/index.md"}},
        {"blog/post.md", {}, {"blog/other.md", "blog/post.md"}},
        {"blog/index.md", {}, {"blog/index.md", "blog/other.md"}},
        {"index.md", {}, {"blog/other.md", "index.md"}},
        {"blog/nie.md", {}, {"blog/other.md"}},
    };
    // Only blog/other.md survives the removal, so it appears in each expected list. Restoring
    // blog/post/index.md leaves out blog/post.md, which shares only the start of its name, and
    // blog/nie.md is in neither tree and changes nothing.
    for (const Case &c : cases) {
        // A fresh index for each case, so that restored files do not add up.
        GitIndex index = indexOf(removed);
        index.restoreEntry(c.path, kept, repo(), c.settled, &removed);
        EXPECT_EQ(pathsOf(index), c.expected) << c.path.toStdString();
    }
}

TEST_F(GitTreeIndex, conflictPathsListWhatTheTreeMergeLeft)
{
    // Set up for three outcomes: a.md is deleted on one side and changed on the other, b.css is
    // changed differently on both, and c.md is changed on one side only and merges without a
    // conflict.
    const GitOid base = commit({{"a.md", "1\n"}, {"b.css", "x\n"}, {"c.md", "c\n"}});
    git(work(), {"checkout", "-q", "-b", "other"});
    const GitOid theirs = commit({{"a.md", "2\n"}, {"b.css", "y\n"}});
    git(work(), {"checkout", "-q", "main"});
    git(work(), {"rm", "-q", "a.md"});
    const GitOid ours = commit({{"b.css", "z\n"}, {"c.md", "d\n"}});

    GitIndex index = repo().mergeTrees(repo().tree(base), repo().tree(ours), repo().tree(theirs));
    EXPECT_EQ(index.conflictPaths(), QStringList({"a.md", "b.css"}));
    // Staging a text for a conflicted path settles its conflict, and so does removing the path, as
    // a.md shows next.
    index.put("b.css", "merged\n", repo());
    EXPECT_EQ(index.conflictPaths(), QStringList({"a.md"}));
    index.removeEntry("a.md");
    EXPECT_TRUE(index.conflictPaths().isEmpty());
    EXPECT_TRUE(indexOf(headTree()).conflictPaths().isEmpty());
}

TEST_F(GitTreeIndex, combinedMessageOfNoneOneAndThreeCommits)
{
    const GitOid base = commit({{"a.md", "a"}}, "Basis\n");
    // With no commits after the base, the message of the commit itself is returned.
    EXPECT_EQ(repo().combinedMessage(base, base), QString("Basis\n"));
    const GitOid one = commit({{"a.md", "b"}}, "Eins\n\nmit Text");
    EXPECT_EQ(repo().combinedMessage(one, base), QString("Eins\n\nmit Text\n"));
    // Git strips leading blank lines from a message, so "Zwei" is still the subject.
    commit({{"a.md", "c"}}, "\nZwei");
    const GitOid three = commit({{"a.md", "d"}}, "Drei");
    // Oldest first and subjects only: "mit Text" from the first commit is dropped.
    EXPECT_EQ(repo().combinedMessage(three, base), QString("3 Änderungen zusammengefasst\n\n- Eins\n- Zwei\n- Drei\n"));
    EXPECT_EQ(repo().headMessage(), QString("Drei\n"));
}

TEST_F(GitTreeIndex, mergeBaseOfUnrelatedHistoriesFails)
{
    const GitOid first = commit({{"a.md", "a"}});
    // An orphan branch starts without a parent, so its commit shares no ancestor with the first
    // one.
    git(work(), {"checkout", "-q", "--orphan", "fremd"});
    const GitOid unrelated = commit({{"b.md", "b"}});
    EXPECT_EQ(repo().mergeBase(first, first), first);
    const GitError error = gitErrorOf([&] { repo().mergeBase(first, unrelated); });
    // Only the prefix is compared; the rest of the message is left open.
    EXPECT_TRUE(error.message().startsWith("Gemeinsamen Ausgangspunkt finden: ")) << error.message().toStdString();
}

} // namespace
