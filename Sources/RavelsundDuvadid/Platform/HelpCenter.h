#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace Ravelsund {

// The page of the help the application last asked for. A help path names a
// page relative to the help's root: "" for the start page, folder paths
// ending in "/" ("installation/", "pflege/zugang/") for the others. Every
// request has an identifier of its own, so asking twice for the same page is
// a change that the help window sees.
struct HelpRequest
{
    QString path;
    QUuid id;

    friend bool operator==(const HelpRequest &, const HelpRequest &) = default;
};

// The process's one help centre: views and menus ask for a page here, and the
// help window follows what was asked for.
class HelpCenter : public QObject
{
    Q_OBJECT
public:
    // Made on first use, kept for the life of the process.
    static HelpCenter &shared();

    // The last request; at first the start page with a fresh identifier.
    HelpRequest requested() const { return m_requested; }
    // Always announces: every request carries a new identifier.
    void setRequested(const HelpRequest &request);

    // Asks for a page: records the path with a new identifier, then opens
    // the help window (made when closed, brought to the front when open).
    // While the application declares no help window, only the request is
    // recorded.
    static void ask(const QString &path);

    // The folder that holds the help pages: the application bundle's
    // "Help" folder when it has an "index.html", else the source tree's
    // "Help" folder (a build run from its build tree), else none. Looked up
    // on every call.
    static std::optional<QString> root();
    // The first of the candidate folders that holds an "index.html".
    static std::optional<QString> root(const QStringList &candidates);
    // The languages of the help the application ships, and the prefix of the
    // pages in the user's language: "en/" for English, "" for German (the
    // pages at the top of the folder).
    static QStringList shippedLanguages();
    static QString languagePrefix();
    // The shipped languages ordered by the user's preferences (the first
    // preferred one that is shipped comes first); "en/" when that is exactly
    // "en", else "".
    static QString languagePrefix(const QStringList &shipped, const QStringList &preferred);
    // The address of a help page: "ravelsund-help://hilfe/", the language
    // prefix, then the help path.
    static QUrl url(const QString &path);

signals:
    void requestedChanged();

private:
    HelpCenter();

    HelpRequest m_requested;
};

} // namespace Ravelsund
