#pragma once

#include "Foundation/WriteEqual.h"
#include "Git/GitCredentials.h"
#include "Model/SitePart.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>


namespace Ravelsund {

class SiteModel;

// Cloning a site from a Gitea, GitHub or other Git server into the websites
// folder, with the token entered or kept in the keychain; the clone's
// schemas are prepared and the window's model opens it. The model owns this
// object; the clone sheet and the setup take it from there
// (SiteModel::cloning()).
class SiteCloning : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit SiteCloning(SiteModel &model);
    ~SiteCloning() override;

    // "git.websitesFolder" when set (read only), else "Websites" in the
    // home folder.
    static QString websitesFolder();
    // The folder name a clone of the address gets: its last path part
    // without extension; "website" for anything that names no folder.
    static QString repositoryName(const QString &url);
    // Clones from a Gitea (or any Git) server with a user name and a token,
    // the one just entered (saved to the keychain after the clone) or the
    // keychain's; writes the settings and opens the site.
    QCoro::Task<> clone(QString url, QString keychainService, QString account, std::optional<QString> newToken,
                        QString author, QString email);
    // Clones from GitHub with the signed-in account's token and opens the
    // site; nothing without a login.
    QCoro::Task<> cloneFromGitHub(QString url, QString author);
    // Why a keychain service must not give its token to this address (it
    // names another server); nothing when it may.
    static std::optional<QString> serviceRefusal(const QString &service, const QString &url);
    // Why the address is no GitHub address for the signed-in account's
    // token; nothing when it is one.
    static std::optional<QString> gitHubAddressRefusal(const QString &url);
    // Asked before a fresh clone's dependencies are installed; without one,
    // nothing is installed.
    using InstallConsent = std::function<QCoro::Task<bool>(QString command)>;
    void setCloneInstallConsent(InstallConsent consent) { m_cloneInstallConsent = std::move(consent); }

private:
    using CredentialProvider = std::function<QCoro::Task<std::optional<GitCredentials>>()>;
    // The common clone: the target folder, the clone and the schemas; the
    // working copy's folder, or none with the reason in errorMessage.
    QCoro::Task<std::optional<QString>> clone(QString url, CredentialProvider credentials);
    QCoro::Task<std::optional<QString>> prepareClonedSchemas(QString folder);
    InstallConsent m_cloneInstallConsent; // plain

    template <class T> void writeEqual(T &slot, T value, void (SiteCloning::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }
};

} // namespace Ravelsund
