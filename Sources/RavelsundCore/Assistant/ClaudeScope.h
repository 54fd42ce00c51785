#pragma once

#include <QString>

namespace Ravelsund {

// What an assistant task works on: one content collection (its folder,
// relative to the site with "/") or the whole site.
class ClaudeScope
{
public:
    static ClaudeScope site() { return ClaudeScope(); }
    static ClaudeScope collection(QString folder) { return ClaudeScope(std::move(folder)); }

    bool isSite() const { return m_isSite; }
    // The collection folder as given; empty for the site.
    const QString &folder() const { return m_folder; }
    // The collection folder without leading and trailing "/".
    QString trimmedFolder() const;
    // A text that tells every scope apart ("site", "collection:<folder>").
    QString key() const;

    friend bool operator==(const ClaudeScope &, const ClaudeScope &) = default;

private:
    ClaudeScope() = default;
    explicit ClaudeScope(QString folder) : m_isSite(false), m_folder(std::move(folder)) {}

    bool m_isSite = true;
    QString m_folder;
};

} // namespace Ravelsund
