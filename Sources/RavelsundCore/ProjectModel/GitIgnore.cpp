/*
 * Turns ignore text into rules once and tests paths against them with fnmatch. The constructor
 * normalises a line into a pattern and two flags, and isIgnored() uses the flags to choose what
 * the pattern is compared with. The first matching rule settles the answer, since no rule can take
 * a path back.
 */
#include "ProjectModel/GitIgnore.h"

#include "Foundation/SiteFiles.h"
#include "Foundation/TextBlanks.h"

#include <QStringList>

#include <fnmatch.h>

namespace Ravelsund {

namespace {

bool globMatches(const QString &pattern, const QByteArray &text, int flags)
{
    return ::fnmatch(pattern.toUtf8().constData(), text.constData(), flags) == 0;
}

} // namespace

GitIgnore::GitIgnore(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    // Runs one step past the end so that a last line without a line break is also taken.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !TextBlanks::isLineBreak(text.at(i)))
            continue;
        if (i > start)
            lines << text.mid(start, i - start);
        start = i + 1;
    }

    for (const QString &raw : lines) {
        QString line = TextBlanks::trimBlanksAndTabs(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('!')))
            continue;
        Rule rule;
        if (line.endsWith(QLatin1Char('/'))) {
            rule.directoryOnly = true;
            line.chop(1);
        }
        if (line.startsWith(QLatin1String("**/")))
            line.remove(0, 3);
        rule.anchored = line.contains(QLatin1Char('/'));
        if (line.startsWith(QLatin1Char('/')))
            line.remove(0, 1);
        rule.pattern = line;
        m_rules.push_back(std::move(rule));
    }
}

GitIgnore GitIgnore::fromSiteRoot(const QString &siteRoot)
{
    return GitIgnore(SiteFiles::readUtf8(siteRoot + QLatin1String("/.gitignore")).value_or(QString()));
}

bool GitIgnore::isIgnored(const QString &path, bool isDirectory) const
{
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Tests "a", "a/b" and "a/b/c.txt" in turn, so a rule for a folder covers everything below it.
    for (qsizetype length = 1; length <= components.size(); ++length) {
        const bool wholePath = length == components.size();
        // Encoded once for all the rules below.
        const QByteArray prefix = components.mid(0, length).join(QLatin1Char('/')).toUtf8();
        const QByteArray name = components.at(length - 1).toUtf8();
        for (const Rule &rule : m_rules) {
            // Shorter prefixes are folders by nature; only the whole path depends on isDirectory.
            if (rule.directoryOnly && wholePath && !isDirectory)
                continue;
            const bool matched =
                rule.anchored ? globMatches(rule.pattern, prefix, FNM_PATHNAME) : globMatches(rule.pattern, name, 0);
            if (matched)
                return true;
        }
    }
    return false;
}

} // namespace Ravelsund
