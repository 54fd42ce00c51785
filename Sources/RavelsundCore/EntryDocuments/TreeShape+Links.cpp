#include "EntryDocuments/TreeShape.h"

#include <QCoreApplication>

namespace Ravelsund {

std::vector<IndexPath> TreeShape::parents(const Object &data) const
{
    std::vector<IndexPath> result{IndexPath{}};
    for (const NodeAt &entry : allNodes(data)) {
        if (int(entry.path.size()) < maxDepth())
            result.push_back(entry.path);
    }
    return result;
}

QString TreeShape::trail(const IndexPath &path, const Object &data) const
{
    QStringList parts;
    for (size_t length = 1; length <= path.size(); ++length) {
        const IndexPath prefix(path.begin(), path.begin() + qsizetype(length));
        const std::optional<JSONValue> found = node(prefix, data);
        if (!found)
            continue;
        const std::optional<QString> field = labelField(int(length) - 1);
        const JSONValue *label = field ? found->find(*field) : nullptr;
        if (label && label->isString())
            parts << *label->stringValue();
        else
            parts << QCoreApplication::translate("TreeShape", "Nr. ") + QString::number(prefix.back() + 1);
    }
    return parts.join(QStringLiteral(" \u203A "));
}

} // namespace Ravelsund
