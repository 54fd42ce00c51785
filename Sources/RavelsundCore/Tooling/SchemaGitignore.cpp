#include "Tooling/SchemaGitignore.h"

#include "Foundation/TextBlanks.h"

#include <QStringList>

namespace Ravelsund::SchemaGitignore {

std::optional<QString> keepSchemas(const QString &text)
{
    if (text.contains(QLatin1String("!.astro/collections")))
        return std::nullopt;
    static const QStringList hiding{".astro", ".astro/", "/.astro", "/.astro/", ".astro/*", "/.astro/*"};
    // Lines end at line feeds only: a carriage return stays part of its line,
    // so the rest of the file keeps its own line ends byte for byte.
    QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!hiding.contains(TextBlanks::trimSpaceSeparatorsAndTabs(lines.at(i))))
            continue;
        lines.replace(
            i, QStringLiteral("# Erzeugtes von Astro nicht ins Repository – außer den Schemas, die Ravelsund braucht"));
        lines.insert(i + 1, QStringLiteral(".astro/*"));
        lines.insert(i + 2, QStringLiteral("!.astro/collections/"));
        return lines.join(u'\n');
    }
    return std::nullopt;
}

} // namespace Ravelsund::SchemaGitignore
