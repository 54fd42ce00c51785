/*
 * Turns the address of a remote repository into a local website folder and hands it to the opening
 * of the site. Two entry points, one with a keychain token and one with the signed-in GitHub
 * login, clean the address, check that the token may go there and wrap the credentials in a
 * provider. Both pass through the inner clone, which picks the folder, asks the provider, fetches
 * and prepares the schemas. The inner clone gives back the folder, or nothing after setting the
 * error message. A site fetched but not ready is marked in the preview; the entry points clear
 * that mark first and read it afterwards.
 */
#include "Model/Git/SiteCloning.h"

#include "Model/Git/GitWorkspace.h"
#include "Model/Preview/SitePreview.h"
#include "Model/BusyScope.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"

#include "Foundation/FileError.h"
#include "Foundation/PoolRun.h"
#include "Foundation/TextBlanks.h"
#include "Git/GitCredentials.h"
#include "Git/GitIdentity.h"
#include "Git/GitRepository.h"
#include "Git/RemoteAddress.h"
#include "Git/UrlText.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/InsecureTokenAddressError.h"
#include "Hosting/TokenStore.h"
#include "ProjectModel/ContentConfig.h"
#include "Setup/SiteFolderCheck.h"
#include "Tooling/AstroRequirements.h"
#include "Tooling/PackageManager.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace Ravelsund {

SiteCloning::SiteCloning(SiteModel &model)
    : SitePart(model)
{
}

SiteCloning::~SiteCloning() = default;

namespace {

const QString defaultName = QStringLiteral("website");

// The address as it is cloned, stored and shown: without blanks around it
// and without user information, so a token typed into it goes nowhere.
QString cleanAddress(const QString &url)
{
    return RemoteAddress::redacted(url.trimmed());
}

// Fills in the default port, so that an address over https without a port equals the same one with
// 443 written out. For schemes other than http and https without a port the result is -1.
int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

// Where a clone goes: a free folder below the websites folder, or an
// earlier clone of the very address.
struct CloneTarget
{
    // Set on failure as well, where it names the candidate that was being prepared.
    QString folder;
    bool earlier = false;
    std::optional<QString> failure;
};

bool taken(const QString &path)
{
    // A link counts as taken even when it leads nowhere: a clone never
    // follows one out of the websites folder.
    const QFileInfo info(path);
    // exists() follows a link and answers false when its target is missing, so isSymLink() has to
    // be asked too.
    return info.exists() || info.isSymLink();
}

// Tries the name itself, then name-2, name-3 and so on, and stops at the first candidate that is
// free or already holds this address. With website taken by another site and website-2 free, the
// result is website-2. A free name ahead of an earlier clone wins, so that clone is then not
// found. The candidate itself is not created here.
CloneTarget findTarget(const QString &base, const QString &name, const QString &url)
{
    QString candidate = QDir(base).filePath(name);
    for (int counter = 2;; ++counter) {
        if (!taken(candidate)) {
            std::error_code error;
            // No error arises when the folder is already there, so this runs the same for the
            // first site and for later ones.
            std::filesystem::create_directories(QFile::encodeName(base).toStdString(), error);
            if (error) {
                // The value is passed on as an errno only when its category carries such codes; a
                // number from another category would be explained wrongly, so it becomes a general
                // input/output error.
                const int code = error.category() == std::generic_category() || error.category() == std::system_category()
                                     ? error.value()
                                     : EIO;
                return {candidate, false,
                        GitWorkspace::explain(FileError::fromErrno(
                            QCoreApplication::translate("SiteModel", "Ordner „%1“ anlegen").arg(base), code))};
            }
            return {candidate, false, std::nullopt};
        }
        if (SiteFolderCheck::run(candidate).originURL == url)
            return {candidate, true, std::nullopt};
        candidate = QDir(base).filePath(name + u'-' + QString::number(counter));
    }
}

} // namespace

QString SiteCloning::websitesFolder()
{
    const QVariant stored = QSettings().value(QStringLiteral("git.websitesFolder"));
    // An empty text names no folder (it would be the working folder).
    if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())
        return stored.toString();
    return QDir(QDir::homePath()).filePath(QStringLiteral("Websites"));
}

// Gives a single folder name that is safe to append to the websites folder: the last path part,
// percent-decoded and without its extension. A last part my%20site.git gives "my site".
QString SiteCloning::repositoryName(const QString &url)
{
    const QUrl parsed = UrlText::parse(url);
    if (!parsed.isValid())
        return defaultName;
    // Split while still encoded: an encoded slash stays inside its part, shows up after decoding
    // and is then turned down below, instead of silently shifting which part is last.
    const QStringList parts = parsed.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return defaultName;
    QString name = QUrl::fromPercentEncoding(parts.last().toUtf8());
    // The path extension, as a file name has one: not a leading dot.
    const qsizetype dot = name.lastIndexOf(u'.');
    // Cuts whatever extension stands last, not just .git: site.v2.git gives site.v2, and
    // example.org gives example. A name such as .github keeps its dot, and ".." shrinks to "." and
    // falls to the default.
    if (dot > 0)
        name.truncate(dot);
    // A name that leaves its folder or names none gives the default.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/')
        || name.contains(u'\\') || name.contains(QChar(0)) || name.trimmed().isEmpty())
        return defaultName;
    return name;
}

// Gives the text to show when a keychain entry of this application's own naming belongs to another
// host than the address, and nothing when the clone may go on. An address or entry that cannot be
// parsed is refused as well.
std::optional<QString> SiteCloning::serviceRefusal(const QString &service, const QString &url)
{
    static const QString prefix = QStringLiteral("ravelsund-git:");
    const QString trimmed = service.trimmed();
    // A name of the user's own says nothing about its server.
    if (!trimmed.startsWith(prefix))
        return std::nullopt;
    const QUrl address = UrlText::parse(url.trimmed());
    // The leading slashes make the parser read the rest as host and port; without them the host
    // could be taken for a scheme or a path.
    const QUrl named = UrlText::parse(QStringLiteral("//") + trimmed.mid(prefix.size()));
    const auto port = [&address](const QUrl &of) { return of.port(effectivePort(address)); };
    if (address.isValid() && named.isValid() && !address.host().isEmpty()
        && named.host().compare(address.host(), Qt::CaseInsensitive) == 0 && named.path().isEmpty()
        && port(named) == port(address))
        return std::nullopt;
    return tr("Der Schlüsselbund-Eintrag „%1“ gehört zu einem anderen Server; das Token geht nur an seinen eigenen.")
        .arg(trimmed);
}

// Scheme, host and port must all match the configured web base, since the login's token is sent to
// this address.
std::optional<QString> SiteCloning::gitHubAddressRefusal(const QString &url)
{
    const QUrl web = HostingSettings::gitHubWebBase();
    const QUrl address = UrlText::parse(cleanAddress(url));
    if (address.isValid() && address.scheme().compare(web.scheme(), Qt::CaseInsensitive) == 0
        && address.host().compare(web.host(), Qt::CaseInsensitive) == 0 && effectivePort(address) == effectivePort(web))
        return std::nullopt;
    return tr("Das ist keine Adresse auf %1. Für andere Server „Gitea“ wählen.").arg(HostingSettings::gitHubHost());
}

// Fetches without opening. A returned folder is ready to open; an empty result means the error
// message is already set. The busy scope lives in the coroutine's frame and so covers all the
// waits below.
QCoro::Task<std::optional<QString>> SiteCloning::clone(QString url, CredentialProvider credentials)
{
    const BusyScope busy(m_model);
    // What the clone says while it works goes when it fails; a success
    // hands the status on to the opening.
    const auto done = [this, before = m_model.status()](std::optional<QString> folder) {
        if (!folder)
            m_model.setStatus(before);
        return folder;
    };

    // The settings and the name are read while the lambda is built, on the calling thread; the
    // search through the folders runs in the pool.
    QFuture<CloneTarget> finding = runInPool(
        [base = websitesFolder(), name = repositoryName(url), url] { return findTarget(base, name, url); });
    const CloneTarget target = co_await finding;
    if (target.failure) {
        m_model.setErrorMessage(*target.failure);
        co_return done(std::nullopt);
    }
    // An earlier clone ends here: the provider is not asked, nothing is fetched and the schemas
    // are not prepared.
    if (target.earlier)
        co_return done(target.folder);

    std::optional<GitCredentials> given;
    std::exception_ptr failure;
    try {
        auto asking = credentials();
        given = co_await asking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // An explanation may quote the address from Git's own output, so the whole text is
        // redacted before it is shown.
        m_model.setErrorMessage(RemoteAddress::redactedText(GitWorkspace::explain(failure)));
        co_return done(std::nullopt);
    }

    m_model.setStatus(tr("Hole die Website …"));
    // The worker gets copies of all it needs and the model's stop token, through which a running
    // fetch can be ended.
    QFuture<bool> cloning = runInPool([url, folder = target.folder, given, stop = m_model.stopToken()] {
        GitRepository::clone(url, folder, given, stop);
        return true;
    });
    try {
        co_await cloning;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        m_model.setErrorMessage(RemoteAddress::redactedText(GitWorkspace::explain(failure)));
        co_return done(std::nullopt);
    }
    // When this fails the fetched folder stays on disk.
    auto preparing = prepareClonedSchemas(target.folder);
    const std::optional<QString> problem = co_await preparing;
    if (problem) {
        // A Node site whose tools' part is missing: the alert offers the
        // check for this folder.
        if (QFileInfo::exists(QDir(target.folder).filePath(QStringLiteral("package.json"))))
            m_model.preview()->setUnpreparedSite(target.folder);
        m_model.setErrorMessage(tr("Geholt nach %1, aber nicht zu öffnen: %2").arg(QDir::toNativeSeparators(target.folder),
                                                                          *problem));
        co_return done(std::nullopt);
    }
    co_return done(target.folder);
}

// Gives nothing when the schemas are ready, otherwise the reason as text for the alert.
QCoro::Task<std::optional<QString>> SiteCloning::prepareClonedSchemas(QString folder)
{
    // Installing runs the packages' scripts with the user's rights: only
    // with the user's consent.
    const QDir dir(folder);
    // The question comes up only when all four hold: no schema present, a package.json, a content
    // configuration and no installed dependencies. In every other case the preparation starts
    // directly.
    if (AstroRequirements::schemaCount(folder) == 0 && QFileInfo::exists(dir.filePath(QStringLiteral("package.json")))
        && ContentConfig::file(folder) && !AstroRequirements::installed(folder)) {
        // The site's own manager is named in the question, as it will run.
        const PackageManager manager = PackageManager::of(folder);
        auto locating = manager.installCommand(folder);
        const std::optional<QString> found = co_await locating;
        if (!found)
            co_return manager.unavailableText();
        const QString command = *found;
        // Without a consent callback the answer stays no, so nothing is installed unasked.
        bool agreed = false;
        if (m_cloneInstallConsent) {
            auto asked = m_cloneInstallConsent(command);
            agreed = co_await asked;
        }
        if (!agreed)
            co_return tr("Die Schemas fehlen im Repository, und die Abhängigkeiten wurden nicht installiert.");
    }
    auto preparing = m_model.siteOpening()->prepareSchemas(folder, true);
    co_return co_await preparing;
}

QCoro::Task<> SiteCloning::clone(QString url, QString keychainService, QString account, std::optional<QString> newToken,
                               QString author, QString email)
{
    // From here on the cleaned address is used for the checks, the fetch and the comparison with
    // earlier clones.
    const QString address = cleanAddress(url);
    // The token goes only to its own server, and over http only to this
    // computer.
    if (!GitCredentials::maySendToken(address)) {
        m_model.setErrorMessage(InsecureTokenAddressError().message());
        co_return;
    }
    if (const std::optional<QString> refusal = serviceRefusal(keychainService, address)) {
        m_model.setErrorMessage(*refusal);
        co_return;
    }

    std::optional<GitCredentials> entered;
    if (newToken)
        entered = GitCredentials{account, newToken->trimmed()};
    // A coroutine lambda reads its captures from the closure, not from its own frame, so the
    // callable must outlive the task; clone() holds it as a parameter for that long. The keychain
    // is read only when the provider is called and no token was entered.
    const CredentialProvider provider = [entered, keychainService,
                                         account]() -> QCoro::Task<std::optional<GitCredentials>> {
        if (entered)
            co_return entered;
        QFuture<GitCredentials> reading =
            runInPool([keychainService, account] { return GitCredentials::fromKeychain(keychainService, account); });
        co_return co_await reading;
    };
    // A site fetched but not yet openable (its tools are missing) is the
    // unprepared site afterwards; it keeps what the clone proved as well.
    m_model.preview()->setUnpreparedSite(std::nullopt);
    auto cloning = clone(address, provider);
    const std::optional<QString> folder = co_await cloning;
    // The mark was cleared before the clone, so one found now comes from this attempt. With
    // neither folder nor mark nothing was fetched, and the return keeps token, account and author
    // from being stored.
    if (!folder && !m_model.preview()->unpreparedSite())
        co_return;

    if (entered) {
        QFuture<bool> saving = runInPool([entered, keychainService] {
            entered->saveToKeychain(keychainService);
            return true;
        });
        // A token that cannot be saved does not undo the clone: the failure is reported, and the
        // settings and the opening still follow.
        std::optional<QString> failure;
        try {
            co_await saving;
        } catch (const Error &error) {
            failure = error.description();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (failure) {
            const QString unsaved = tr("Geholt, aber das Token wurde nicht gespeichert: ") + *failure;
            // Said after why the site does not open yet, when it does not.
            m_model.setErrorMessage(m_model.errorMessage() && !folder ? *m_model.errorMessage() + QStringLiteral("\n\n") + unsaved : unsaved);
        }
    }
    QSettings settings;
    settings.setValue(QStringLiteral("git.account.") + keychainService, account);
    // An implausible email is dropped without a message and leaves the stored one as it was; an
    // empty author does the same below.
    const QString trimmedEmail = TextBlanks::trimBlanksAndTabs(email);
    if (GitIdentity::isPlausibleEmail(trimmedEmail))
        settings.setValue(QStringLiteral("clone.email"), trimmedEmail);
    if (!author.isEmpty()) {
        settings.setValue(QStringLiteral("git.author"), author);
        settings.remove(QStringLiteral("clone.author"));
    }
    settings.sync();
    if (!folder)
        co_return;
    co_await m_model.siteOpening()->open(*folder);
}

QCoro::Task<> SiteCloning::cloneFromGitHub(QString url, QString author)
{
    // Until the keychain has been read the login may still be missing, and the clone would end as
    // if nobody were signed in.
    QCoro::Task<> reading = m_model.git()->gitHubAccountsRead();
    co_await std::move(reading);
    const std::optional<QString> login = m_model.git()->gitHubLogin();
    if (!login)
        co_return;
    const QString address = cleanAddress(url);
    if (const std::optional<QString> refusal = gitHubAddressRefusal(address)) {
        m_model.setErrorMessage(*refusal);
        co_return;
    }
    if (!GitCredentials::maySendToken(address)) {
        m_model.setErrorMessage(InsecureTokenAddressError().message());
        co_return;
    }
    // A copy, so the provider keeps working with this flow even if the workspace's is replaced
    // during the clone.
    const GitHubDeviceFlow flow = m_model.git()->gitHub();
    const CredentialProvider provider = [flow, login = *login]() -> QCoro::Task<std::optional<GitCredentials>> {
        auto asking = TokenStore::validToken(flow, TokenStore::gitHubService(), login);
        const std::optional<GitHubDeviceFlow::Token> token = co_await asking;
        // Thrown rather than returned empty, so clone() reports it and stops before fetching; an
        // empty result would let the fetch start without credentials.
        if (!token)
            throw GitHubDeviceFlow::FlowError::refreshNotPossible(QStringLiteral("nicht angemeldet"));
        co_return GitCredentials{login, token->accessToken};
    };
    m_model.preview()->setUnpreparedSite(std::nullopt);
    auto cloning = clone(address, provider);
    const std::optional<QString> folder = co_await cloning;
    // Kept also for a site fetched but not yet openable.
    if ((folder || m_model.preview()->unpreparedSite()) && !author.isEmpty()) {
        // Just the author is stored here; the token was taken from the token store and needs no
        // saving by this method.
        QSettings settings;
        settings.setValue(QStringLiteral("git.author"), author);
        settings.remove(QStringLiteral("clone.author"));
        settings.sync();
    }
    if (!folder)
        co_return;
    co_await m_model.siteOpening()->open(*folder);
}

} // namespace Ravelsund
