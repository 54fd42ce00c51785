#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Ravelsund::NodeSetup {

// nvm's installer, fetched with wget (on a fresh Debian 12 and Ubuntu 24.04
// desktop, curl is not there) at a fixed release.
inline constexpr char16_t nvmInstaller[] =
    u"wget -qO- https://raw.githubusercontent.com/nvm-sh/nvm/v0.40.3/install.sh | bash";
// Loads nvm into the terminal the installer ran in.
inline constexpr char16_t nvmLoad[] = u". \"$HOME/.nvm/nvm.sh\"";

// The version to ask nvm for so that the Node it installs satisfies an
// engines range: the newest release line the range names ("^18.20.8 ||
// ^20.3.0 || >=22.0.0" → "22", ">=22.12.0" → "22"), or the exact lower end
// when the line's later releases fall outside it. None when no alternative
// has a readable lower end.
std::optional<QString> nvmVersion(QStringView range);

// The commands, in the order a person runs them in a terminal, that give the
// login shell a Node for the range: nvm's installer and loading it when nvm
// is missing, then installing that Node and making it nvm's default (the
// application's shell asks nvm for its default). Without a readable range,
// the current long-term release.
QStringList commands(std::optional<QString> range, bool hasNvm);

} // namespace Ravelsund::NodeSetup
