#pragma once

#include <QString>

#include <memory>

namespace Ravelsund::Testing {
class GitHttpServer;
}

// A site's folder made a Git working copy whose origin is a bare repository
// on the loopback Git server of the tests, with the account anna/tok for
// pushes (and for reads too when asked).
class LoopbackGitSite
{
public:
    // Commits everything in `site` on "main", pushes it to a new bare
    // `repository` (as "verein/site.git") below `serverFolder`, serves that
    // folder and makes the served repository the site's origin.
    LoopbackGitSite(const QString &site, const QString &serverFolder, const QString &repository,
                    bool authForReads = false);
    ~LoopbackGitSite();

    // Whether every step went through.
    bool isMade() const { return m_made; }
    Ravelsund::Testing::GitHttpServer &server() { return *m_server; }
    // The bare repository's folder.
    QString repositoryPath() const { return m_repositoryPath; }
    // The address the site's origin points to.
    QString origin() const { return m_origin; }

private:
    std::unique_ptr<Ravelsund::Testing::GitHttpServer> m_server;
    QString m_repositoryPath;
    QString m_origin;
    bool m_made = false;
};
