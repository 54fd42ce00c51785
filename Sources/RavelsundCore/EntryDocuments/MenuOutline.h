#pragma once

#include "EntryDocuments/TreeShape.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>
#include <map>
#include <optional>

namespace Ravelsund::MenuOutline {

// The private drag type of outline rows; its text is the dragged node's
// index path, the numbers joined by ",".
inline constexpr const char *dragType = "application/x-org.ravelsund.tree-path";

// What a row shows of a node: its "label", else "title", else "name" when
// that is a text; "(ohne Titel)" when none gives a non-empty text. These keys
// are the outline's own and do not follow the shape's label field.
QString label(const JSONValue &node);
// The node's link: "href", else "url", when that is a text; "" otherwise.
QString detail(const JSONValue &node);

QString dragText(const IndexPath &path);
// The path a drag carries: parts that are no numbers are skipped; no path
// when nothing is left.
std::optional<IndexPath> draggedPath(const QString &text);

// Where a node dropped on the outline goes, or nothing when the drop is
// refused. The drop is proposed under `parent` (the root list is []) at
// `childIndex`, -1 meaning onto the parent's row itself. A drop the shape
// forbids there but that lands on a row is taken to just after that row on
// its level, when the node may live there. A drop onto a row appends the node
// as its last child. The index counts the parent's children before the node
// leaves its old place.
std::optional<TreeShape::Target> dropTarget(const TreeShape &shape, const JSONValue::Object &data,
                                            const IndexPath &dragged, const IndexPath &parent, int childIndex);

// The German title of a step ("Nach oben", …) and its keys ("Alt+Umschalt+↑").
QString stepTitle(TreeShape::Step step);
QString stepKeys(TreeShape::Step step);

// Per node with messages: true when one of them is an error, false when all
// are warnings. `messages` gives a node's messages as (text, isWarning).
using Flags = std::map<IndexPath, bool>;
Flags flaggedNodes(const TreeShape &shape, const JSONValue::Object &data,
                   const std::function<std::vector<std::pair<QString, bool>>(const IndexPath &)> &messages);

// A text that differs whenever the data or the flags differ.
QString signature(const JSONValue::Object &data, const Flags &flags);

} // namespace Ravelsund::MenuOutline
