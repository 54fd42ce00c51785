#include "EntryDocuments/MenuOutline.h"

#include <QCoreApplication>
#include <QStringList>

namespace Ravelsund::MenuOutline {

namespace {

std::optional<QString> textOf(const JSONValue &node, const char *key)
{
    if (!node.isObject())
        return std::nullopt;
    const auto &object = *node.objectValue();
    const auto found = object.find(QString::fromLatin1(key));
    if (found == object.end() || !found->second.isString())
        return std::nullopt;
    return *found->second.stringValue();
}

} // namespace

QString label(const JSONValue &node)
{
    QString text;
    for (const char *key : {"label", "title", "name"}) {
        if (const auto value = textOf(node, key)) {
            text = *value;
            break;
        }
    }
    if (text.isEmpty())
        return QCoreApplication::translate("MenuOutline", "(ohne Titel)");
    return text;
}

QString detail(const JSONValue &node)
{
    for (const char *key : {"href", "url"}) {
        if (const auto value = textOf(node, key))
            return *value;
    }
    return {};
}

QString dragText(const IndexPath &path)
{
    QStringList parts;
    for (int index : path)
        parts << QString::number(index);
    return parts.join(QLatin1Char(','));
}

std::optional<IndexPath> draggedPath(const QString &text)
{
    IndexPath path;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (ok)
            path.push_back(number);
    }
    if (path.empty())
        return std::nullopt;
    return path;
}

std::optional<TreeShape::Target> dropTarget(const TreeShape &shape, const JSONValue::Object &data,
                                            const IndexPath &dragged, const IndexPath &parent, int childIndex)
{
    IndexPath toParent = parent;
    int index = childIndex;
    if (!shape.canMove(dragged, toParent, data)) {
        if (childIndex != -1 || parent.empty())
            return std::nullopt;
        // Onto a row that takes no such child: just after it, on its level.
        IndexPath grandparent(parent.begin(), parent.end() - 1);
        if (!shape.canMove(dragged, grandparent, data))
            return std::nullopt;
        index = parent.back() + 1;
        toParent = std::move(grandparent);
    }
    if (index == -1)
        index = int(shape.children(toParent, data).size());
    return TreeShape::Target{std::move(toParent), index};
}

QString stepTitle(TreeShape::Step step)
{
    switch (step) {
    case TreeShape::Step::Up:
        return QCoreApplication::translate("MenuOutline", "Nach oben");
    case TreeShape::Step::Down:
        return QCoreApplication::translate("MenuOutline", "Nach unten");
    case TreeShape::Step::Outdent:
        return QCoreApplication::translate("MenuOutline", "Eine Ebene höher");
    case TreeShape::Step::Indent:
        return QCoreApplication::translate("MenuOutline", "Unter den Punkt darüber");
    }
    return {};
}

QString stepKeys(TreeShape::Step step)
{
    const QString modifiers = QCoreApplication::translate("MenuOutline", "Alt+Umschalt+");
    switch (step) {
    case TreeShape::Step::Up:
        return modifiers + QChar(0x2191);
    case TreeShape::Step::Down:
        return modifiers + QChar(0x2193);
    case TreeShape::Step::Outdent:
        return modifiers + QChar(0x2190);
    case TreeShape::Step::Indent:
        return modifiers + QChar(0x2192);
    }
    return {};
}

namespace {

void flagWalk(const TreeShape &shape, const JSONValue::Object &data, const IndexPath &under,
              const std::function<std::vector<std::pair<QString, bool>>(const IndexPath &)> &messages, Flags &flags)
{
    const auto children = shape.children(under, data);
    for (int i = 0; i < int(children.size()); ++i) {
        IndexPath path = under;
        path.push_back(i);
        const auto found = messages(path);
        if (!found.empty()) {
            bool error = false;
            for (const auto &message : found)
                error = error || !message.second;
            flags[path] = error;
        }
        flagWalk(shape, data, path, messages, flags);
    }
}

} // namespace

Flags flaggedNodes(const TreeShape &shape, const JSONValue::Object &data,
                   const std::function<std::vector<std::pair<QString, bool>>(const IndexPath &)> &messages)
{
    Flags flags;
    flagWalk(shape, data, {}, messages, flags);
    return flags;
}

QString signature(const JSONValue::Object &data, const Flags &flags)
{
    QString text = QString::fromUtf8(JSONValue(data).toJson());
    text += QLatin1Char('|');
    // std::map orders paths lexicographically, a prefix first.
    for (const auto &[path, error] : flags)
        text += dragText(path) + (error ? QStringLiteral(":e;") : QStringLiteral(":w;"));
    return text;
}

} // namespace Ravelsund::MenuOutline
