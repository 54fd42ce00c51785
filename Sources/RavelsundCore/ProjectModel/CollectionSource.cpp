/*
 * Decides which files belong to a collection and which of its patterns cannot be evaluated. The
 * two constructors set up either a glob source with base and patterns or a source for a given
 * loader. Both queries rest on Glob for normalizing and matching, and both tell absent patterns
 * apart from a list of patterns.
 */
#include "ProjectModel/CollectionSource.h"

#include "Foundation/SiteFiles.h"
#include "ProjectModel/EntryFiles.h"
#include "ProjectModel/Glob.h"

namespace Ravelsund {

CollectionSource::CollectionSource(QString base, std::optional<QStringList> patterns, bool isAssumed)
    : loader(Loader::glob()), base(std::move(base)), patterns(std::move(patterns)), isAssumed(isAssumed)
{}

CollectionSource::CollectionSource(Loader loader) : loader(std::move(loader)) {}

bool CollectionSource::matches(const QString &path) const
{
    if (loader.kind != Loader::Kind::Glob)
        return false;
    // A member lies inside the base folder: no absolute path, no "..".
    if (path.startsWith(u'/') || SiteFiles::hasParentComponent(path))
        return false;
    if (!patterns) {
        if (path.contains(u'/'))
            return false;
        const QString extension = EntryFiles::extension(path);
        // The extension is compared as written, so "post.MD" is not an entry here, and neither is
        // "post.markdown".
        return extension == u"md" || extension == u"mdx" || extension == u"mdoc";
    }

    QStringList positive;
    QStringList negative;
    for (const QString &pattern : *patterns) {
        if (pattern.startsWith(u'!'))
            negative << Glob::normalized(QStringView(pattern).mid(1));
        else
            positive << Glob::normalized(pattern);
    }

    // The path itself, then its folders, shortest first.
    QStringList candidates{path};
    // For "a/b/c.md" the candidates become "a/b/c.md", "a" and "a/b", so the exclusion "!a"
    // removes everything below that folder.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype count = 1; count < parts.size(); ++count)
        candidates << parts.first(count).join(u'/');

    // Exclusions are tested against the path alone, so the order of patterns does not matter. A
    // list with only negative patterns matches nothing.
    for (const QString &pattern : positive) {
        if (!Glob::matches(pattern, path))
            continue;
        for (const QString &exclusion : negative) {
            for (const QString &candidate : candidates) {
                if (Glob::matches(exclusion, candidate))
                    return false;
            }
        }
        return true;
    }
    return false;
}

QStringList CollectionSource::unsupportedPatterns() const
{
    QStringList result;
    if (!patterns)
        return result;
    for (const QString &pattern : *patterns) {
        // "!(" opens a glob group instead of a negation, so it is reported before the "!" is cut
        // off.
        if (pattern.startsWith(u"!(")) {
            result << pattern;
            continue;
        }
        QStringView rest(pattern);
        if (rest.startsWith(u'!'))
            rest = rest.mid(1);
        if (!Glob::isSupported(Glob::normalized(rest)))
            result << pattern;
    }
    return result;
}

} // namespace Ravelsund
