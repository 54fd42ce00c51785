#pragma once

#include <QString>
#include <vector>

namespace Ravelsund {

// The rules of a site's top-level ".gitignore" and a matcher for site paths.
// Negations ("!") are not supported and give no rule.
class GitIgnore
{
public:
    struct Rule
    {
        QString pattern;            // without a leading "/", a trailing "/" or a leading "**/"
        bool anchored = false;      // matched against the whole path, else against single names
        bool directoryOnly = false; // matches folders only

        friend bool operator==(const Rule &, const Rule &) = default;
    };

    GitIgnore() = default;
    // The rules of a ".gitignore" text.
    explicit GitIgnore(const QString &text);
    // The rules of the ".gitignore" directly in the site folder; none when it
    // is missing or unreadable.
    static GitIgnore fromSiteRoot(const QString &siteRoot);

    const std::vector<Rule> &rules() const { return m_rules; }

    // Whether the rules ignore a site-relative path (itself or a folder above it).
    bool isIgnored(const QString &path, bool isDirectory) const;

    friend bool operator==(const GitIgnore &, const GitIgnore &) = default;

private:
    std::vector<Rule> m_rules;
};

} // namespace Ravelsund
