#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace Ravelsund::Testing {
class FakeGitea;
class GitHttpServer;
} // namespace Ravelsund::Testing

// A Gitea server on loopback for first uploads: the loopback Git server of
// the tests answering the Gitea API too, where anna pushes with the token
// "tok" into empty repositories made for each upload.
class LoopbackGitea
{
public:
    LoopbackGitea();
    ~LoopbackGitea();

    // A new empty private repository anna/<name>.git that anna's token may
    // push to; its address.
    QString addRepository(const QString &name);
    // Where the keychain keeps the token for this server.
    QString keychainService() const;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<Ravelsund::Testing::FakeGitea> m_gitea;
    std::unique_ptr<Ravelsund::Testing::GitHttpServer> m_server;
};
