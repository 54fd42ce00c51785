#pragma once

#include <QString>

#include <optional>

namespace Ravelsund::FolderAddress {

// The address of the folder that holds an entry's page, given the entry's
// file path and its address: an "index" entry stands for its folder, so its
// own address (as a key); any other entry the key cut at its last "/" ("/"
// when that is the first character). A key without "/" has none.
std::optional<QString> ofEntry(const QString &relativePath, const QString &address);

} // namespace Ravelsund::FolderAddress
