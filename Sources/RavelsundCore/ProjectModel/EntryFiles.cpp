/*
 * Classifies files by extension, taking the text after the last dot of the name and looking it up
 * in fixed sets.
 */
#include "ProjectModel/EntryFiles.h"

namespace Ravelsund::EntryFiles {

const QSet<QString> &frontmatter()
{
    static const QSet<QString> set{QStringLiteral("md"), QStringLiteral("mdx"), QStringLiteral("mdoc"),
                                   QStringLiteral("markdown")};
    return set;
}

const QSet<QString> &data()
{
    static const QSet<QString> set{QStringLiteral("json"), QStringLiteral("yaml"), QStringLiteral("yml"),
                                   QStringLiteral("toml")};
    return set;
}

const QSet<QString> &all()
{
    static const QSet<QString> set = frontmatter() + data();
    return set;
}

QString extension(QStringView path)
{
    while (path.endsWith(u'/'))
        path.chop(1);
    const QStringView name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers both no dot (-1) and a leading dot (0): ".env" has no extension, "a.b.md" has "md".
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toString();
}

bool hasFrontmatter(QStringView path)
{
    // The sets are lower case while extension keeps the spelling, so "Post.MD" is found only after
    // lowering.
    return frontmatter().contains(extension(path).toLower());
}

bool isEntry(QStringView path)
{
    return all().contains(extension(path).toLower());
}

} // namespace Ravelsund::EntryFiles
