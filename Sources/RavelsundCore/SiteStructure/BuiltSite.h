#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace Ravelsund::BuiltSite {

// One page of a trial build's output folder.
struct Page
{
    QString url; // URL key: no trailing "/", "/" for the home page
    std::optional<QString> title;
    bool flat = false; // stored as "<name>.html" rather than "<name>/index.html"
    std::optional<QString> source;

    std::optional<QString> htmlURL() const
    {
        if (!flat)
            return std::nullopt;
        return url + QLatin1String(".html");
    }

    friend bool operator==(const Page &, const Page &) = default;
};

size_t qHash(const Page &page, size_t seed = 0);

// The pages of a build output folder, sorted by URL the way file browsers
// sort names. Redirect stubs, "/404" and everything below "_" folders are
// left out.
std::vector<Page> pages(const QString &folder);

// The text of an HTML page's title element with its entities decoded, or
// nothing when there is none or it is blank.
std::optional<QString> title(const QString &html);

// Page URL to the page's plain text, for every page whose file can be read.
std::map<QString, QString> texts(const QString &folder);

} // namespace Ravelsund::BuiltSite
