#include "Tooling/SchemaGitignore.h"

#include "Foundation/TextBlanks.h"

#include <QStringList>

namespace Ravelsund::SchemaGitignore {

std::optional<QString> keepSchemas(const QString &text)
{
    if (text.contains(QLatin1String("!.astro/collections")))
        return std::nullopt;
    static const QStringList hiding{".astro", ".astro/", "/.astro", "/.astro/", ".astro/*", "/.astro/*"};
    // Line breaks as Swift-style "newlines": CR LF counts as one.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!TextBlanks::isLineBreak(text.at(i)))
            continue;
        lines << text.mid(start, i - start);
        if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines << text.mid(start);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!hiding.contains(TextBlanks::trimBlanksAndTabs(lines.at(i))))
            continue;
        lines.replace(
            i, QStringLiteral("# Erzeugtes von Astro nicht ins Repository – außer den Schemas, die Ravelsund braucht"));
        lines.insert(i + 1, QStringLiteral(".astro/*"));
        lines.insert(i + 2, QStringLiteral("!.astro/collections/"));
        return lines.join(QLatin1Char('\n'));
    }
    return std::nullopt;
}

} // namespace Ravelsund::SchemaGitignore
