#include "Git/GitTree.h"

#include <git2.h>

namespace Ravelsund {

GitTree::GitTree(git_tree *tree) : m_tree(tree, git_tree_free) {}

GitOid GitTree::id() const
{
    return GitOid::from(*git_tree_id(m_tree.get()));
}

} // namespace Ravelsund
