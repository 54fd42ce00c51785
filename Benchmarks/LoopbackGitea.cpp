/*
 * Runs one loopback server that answers both Git and the Gitea API. Each added repository is made
 * twice under the same anna/name path: as a bare folder that Git serves and as a record the API
 * knows.
 */
#include "LoopbackGitea.h"

#include "BenchmarkGit.h"
#include "Git/GitCredentials.h"
#include "Support/FakeGitea.h"
#include "Support/GitHttpServer.h"

using namespace Ravelsund;
using namespace Ravelsund::Testing;

LoopbackGitea::LoopbackGitea()
    : m_gitea(std::make_unique<FakeGitea>()), m_server(std::make_unique<GitHttpServer>(m_folder.path()))
{
    m_gitea->addToken(QStringLiteral("tok"), QStringLiteral("anna"));
    m_server->requireCredentials(QStringLiteral("anna"), QStringLiteral("tok"), false);
    // The server gets a plain pointer; m_gitea is declared before m_server and so is destroyed
    // after it.
    m_server->answerApiFrom(m_gitea.get());
}

LoopbackGitea::~LoopbackGitea() = default;

QString LoopbackGitea::addRepository(const QString &name)
{
    const QString path = QStringLiteral("anna/") + name + QStringLiteral(".git");
    BenchmarkGit::makeBareRepository(m_folder.path(), path);
    m_gitea->addRepository({QStringLiteral("anna"), name, true, true, {QStringLiteral("tok")}});
    return m_server->url(path);
}

QString LoopbackGitea::keychainService() const
{
    return *GitCredentials::keychainService(m_server->url(QStringLiteral("x")));
}
