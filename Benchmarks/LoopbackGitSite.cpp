/*
 * Turns a site folder into a Git repository with one commit, pushes it to a bare repository by
 * file path, then serves that over HTTP with a login and makes the served address the origin.
 */
#include "LoopbackGitSite.h"

#include "BenchmarkGit.h"
#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"

using Ravelsund::Testing::GitHttpServer;
using Ravelsund::Testing::gitStatus;

LoopbackGitSite::LoopbackGitSite(const QString &site, const QString &serverFolder, const QString &repository,
                                 bool authForReads)
    : m_repositoryPath(serverFolder + u'/' + repository)
{
    // Each step needs the one before, so the first failure skips the rest.
    const bool pushed = gitStatus(site, {"init", "-q", "-b", "main"}) == 0 && gitStatus(site, {"add", "-A"}) == 0 &&
                        gitStatus(site, {"commit", "-q", "-m", "Start"}) == 0 &&
                        BenchmarkGit::makeBareRepository(serverFolder, repository) &&
                        BenchmarkGit::pushMain(site, m_repositoryPath);
    m_server = std::make_unique<GitHttpServer>(serverFolder);
    m_server->requireCredentials(QStringLiteral("anna"), QStringLiteral("tok"), authForReads);
    m_origin = m_server->url(repository);
    // True only if the whole chain and the adding of the origin succeeded.
    m_made = pushed && gitStatus(site, {"remote", "add", "origin", m_origin}) == 0;
}

LoopbackGitSite::~LoopbackGitSite() = default;
