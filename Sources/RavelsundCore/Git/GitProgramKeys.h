#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Ravelsund::GitProgramKeys {

// Whether a configuration key (as git spells it: "section.key" or
// "section.subsection.key", in any case) names a program that git runs or
// a further file it reads: core.fsmonitor, core.pager, core.sshCommand,
// core.editor, core.askPass, core.hooksPath (the folder of the hooks git
// runs), diff.external, diff.*.command, diff.*.textconv,
// filter.*, gpg.program, gpg.*.program, credential.helper,
// credential.*.helper, pager.*, sequence.editor, interactive.diffFilter,
// include.path and includeIf.*.path.
bool isProgramKey(const QString &key);

// The program-bearing keys set in the repository configuration of a
// working folder: its ".git/config" with the files it includes, and
// ".git/config.worktree". Empty when the folder has no ".git" folder or its
// configuration sets none; nothing when the configuration cannot be read
// or ".git" is not a folder (a pointer to Git data elsewhere), so that the
// caller can treat it as unknown.
std::optional<QStringList> inRepository(const QString &workingFolder);

// The keys for which `which` holds that the same configuration sets, read
// as inRepository reads it.
std::optional<QStringList> inRepository(const QString &workingFolder,
                                        const std::function<bool(const QString &key)> &which);

// The hooks in a working folder's ".git/hooks" that git would run: every
// executable file there except git's own examples ("….sample").
QStringList executableHooks(const QString &workingFolder);

// Whether the user's or the system's Git configuration sets core.hooksPath:
// a relative folder there is taken inside every working folder, the site's
// among them.
bool setsHooksPathOutside();

} // namespace Ravelsund::GitProgramKeys
