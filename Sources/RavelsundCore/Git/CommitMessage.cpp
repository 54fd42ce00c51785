#include "Git/CommitMessage.h"

#include "Foundation/TextOrder.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

namespace Ravelsund::CommitMessage {

namespace {

const QString trashPrefix = QStringLiteral(".ravelsund/papierkorb/");

} // namespace

QString shortPair(const QString &a, const QString &b)
{
    QStringList left = a.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList right = b.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (left.size() >= 2 && right.size() >= 2 && left.first() == right.first()) {
        left.removeFirst();
        right.removeFirst();
    }
    while (left.size() >= 2 && right.size() >= 2 && left.last() == right.last()) {
        left.removeLast();
        right.removeLast();
    }
    return left.join(QLatin1Char('/')) + QStringLiteral(" → ") + right.join(QLatin1Char('/'));
}

QString make(const std::vector<FileChange> &changes, const std::function<bool(const QString &)> &isEntry,
             const std::function<QString(const QString &)> &title, const std::function<bool(const QString &)> &exists)
{
    using Kind = FileChange::Kind;

    // A rename into or out of the trash is told as a deletion plus an addition.
    std::vector<FileChange> expanded;
    for (const FileChange &change : changes) {
        if (change.kind == Kind::renamed && change.oldPath &&
            (change.path == trashPrefix + *change.oldPath || *change.oldPath == trashPrefix + change.path)) {
            expanded.push_back({*change.oldPath, Kind::deleted, std::nullopt});
            expanded.push_back({change.path, Kind::added, std::nullopt});
        } else {
            expanded.push_back(change);
        }
    }
    QSet<QString> allPaths;
    for (const FileChange &change : expanded)
        allPaths.insert(change.path);
    std::stable_sort(expanded.begin(), expanded.end(),
                     [](const FileChange &a, const FileChange &b) { return TextOrder::codePointLess(a.path, b.path); });

    QStringList lines;
    std::vector<FileChange> others;
    for (const FileChange &change : expanded) {
        const bool entry = isEntry(change.path) || (change.oldPath && isEntry(*change.oldPath));
        if (!entry) {
            others.push_back(change);
            continue;
        }
        if (change.path.startsWith(trashPrefix)) {
            const QString sitePath = change.path.mid(trashPrefix.size());
            if (exists(change.path))
                lines << QStringLiteral("In den Papierkorb: ") + title(change.path);
            else if (exists(sitePath))
                lines << QStringLiteral("Wiederhergestellt: ") + title(sitePath);
            else
                lines << QStringLiteral("Endgültig gelöscht: ") + sitePath;
            continue;
        }
        if (allPaths.contains(trashPrefix + change.path))
            continue; // the other half of a trash move, told by the trash line
        switch (change.kind) {
        case Kind::added:
            lines << QStringLiteral("Neu: ") + title(change.path);
            break;
        case Kind::modified:
            lines << QStringLiteral("Geändert: ") + title(change.path);
            break;
        case Kind::deleted:
            lines << QStringLiteral("Gelöscht: ") + change.path;
            break;
        case Kind::renamed:
            lines << QStringLiteral("Umbenannt: ") + title(change.path) + QStringLiteral(" (") +
                         shortPair(change.oldPath.value_or(QString()), change.path) + QStringLiteral(")");
            break;
        }
    }

    if (lines.isEmpty()) {
        if (others.empty())
            return QStringLiteral("Dateien aktualisiert");
        if (others.size() > 5)
            return QStringLiteral("%1 Dateien geändert").arg(others.size());
        for (const FileChange &change : others) {
            switch (change.kind) {
            case Kind::added:
                lines << QStringLiteral("Neu: ") + change.path;
                break;
            case Kind::modified:
                lines << QStringLiteral("Geändert: ") + change.path;
                break;
            case Kind::deleted:
                lines << QStringLiteral("Gelöscht: ") + change.path;
                break;
            case Kind::renamed:
                lines << QStringLiteral("Umbenannt: ") + shortPair(change.oldPath.value_or(QString()), change.path);
                break;
            }
        }
        others.clear();
    }

    QString message;
    if (lines.size() == 1) {
        message = lines.first();
    } else {
        message = QStringLiteral("%1 Änderungen\n\n").arg(lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            message += (i ? QStringLiteral("\n- ") : QStringLiteral("- ")) + lines[i];
    }
    if (others.size() == 1)
        message += QStringLiteral("\n\nAußerdem eine weitere Datei (Bild, Code o. Ä.)");
    else if (others.size() > 1)
        message += QStringLiteral("\n\nAußerdem %1 weitere Dateien (Bilder, Code o. Ä.)").arg(others.size());
    return message;
}

} // namespace Ravelsund::CommitMessage
