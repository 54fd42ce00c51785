#pragma once

#include "Git/GitOid.h"

#include <memory>

struct git_tree;

namespace Ravelsund {

// Owns one libgit2 tree; copies share it, the last one frees it.
class GitTree
{
public:
    explicit GitTree(git_tree *tree);
    GitOid id() const;
    git_tree *raw() const { return m_tree.get(); }

private:
    std::shared_ptr<git_tree> m_tree;
};

} // namespace Ravelsund
