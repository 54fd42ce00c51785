/*
 * Turns exceptions into texts for the user. The explain overloads only translate, while
 * explainUpload also acts: it collects the origin, account and credentials behind a failed upload
 * and handles the refusal by its kind. A failed authentication is reported to the credential chain
 * and can sign out a GitHub account or hold the site's transfers. A forbidden or missing
 * repository is looked into through GitHub where possible, with a general text as fallback. Each
 * text explainUpload returns passes through RemoteAddress::redactedText.
 */
#include "Model/Git/GitWorkspace.h"

#include "Model/SiteModel.h"

#include "Foundation/DetachedTask.h"
#include "Git/GitError.h"
#include "Git/RemoteAddress.h"
#include "Git/GitFailureText.h"
#include "Hosting/GitHubRepoCheck.h"
#include "Hosting/HostingSettings.h"
#include "Hosting/HttpExchange.h"

#include <QUrl>

namespace Ravelsund {

QString GitWorkspace::explain(const std::exception &error)
{
    // The most specific type is tried first: a Git error has its own texts, an Error its
    // description, and what() serves the rest.
    const auto *git = dynamic_cast<const GitError *>(&error);
    if (!git) {
        if (const auto *known = dynamic_cast<const Error *>(&error))
            return known->description();
        return QString::fromUtf8(error.what());
    }
    return GitFailureText::of(*git).message();
}

QString GitWorkspace::explain(std::exception_ptr error)
{
    // Rethrowing is the only standard way to see the type behind an exception_ptr. A null pointer,
    // or something not derived from std::exception, falls through to errorDescription.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &known) {
        return explain(known);
    } catch (...) {
    }
    return errorDescription(error);
}

QCoro::Task<QString> GitWorkspace::explainUpload(std::exception_ptr failure)
{
    // The error is copied out of the handler because co_await is not allowed inside a catch block,
    // and the steps below need several.
    std::optional<GitError> error;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const GitError &git) {
        error = git;
    } catch (...) {
    }
    if (!error)
        co_return RemoteAddress::redactedText(explain(failure));

    // What the window knows of the refused access, read once at the start.
    const std::shared_ptr<SiteRepository> site = m_open.repository;
    // An origin that cannot be read stays empty, and the explanation goes on with less detail
    // instead of failing itself.
    std::optional<QString> origin;
    if (site) {
        try {
            origin = co_await site->origin();
        } catch (...) {
        }
    }
    // The chain counts only when it was made for the address just read. Otherwise its last user
    // and token could belong to another server, and the text would name the wrong account.
    const std::shared_ptr<GitCredentialChain> chain =
        origin && m_open.credentialChain && m_open.credentialChain->url() == *origin ? m_open.credentialChain : nullptr;
    const std::optional<QString> lastUser = chain ? chain->lastUsername() : std::nullopt;
    // The question mark stands in the texts where the chain gives no user name.
    const QString account = lastUser && !lastUser->isEmpty() ? *lastUser : QStringLiteral("?");
    QString repositoryPath;
    if (origin) {
        const QUrl url(*origin);
        if (url.isValid() && !url.scheme().isEmpty()) {
            repositoryPath = url.path();
            // The path is shortened to the form people know: /team/site.git becomes team/site. An
            // address without a scheme leaves it empty.
            while (repositoryPath.startsWith(u'/'))
                repositoryPath.remove(0, 1);
            if (repositoryPath.endsWith(QLatin1String(".git")))
                repositoryPath.chop(4);
        }
    }
    std::optional<GitHubDeviceFlow::Token> stored;
    // The stored token only serves the comparison below, so a failed lookup counts as having none.
    try {
        stored = co_await gitHubToken(lastUser);
    } catch (...) {
    }
    const std::optional<GitCredentials> lastCredentials = chain ? chain->lastCredentials() : std::nullopt;
    // The sign-in also counts when the token came from another source but equals the stored one,
    // as it can after runSignIn shared it with the Git helper.
    const bool signedIn = chain
                          && (chain->lastSource() == CredentialSource::app
                              || (stored && lastCredentials && lastCredentials->token == stored->accessToken));

    switch (error->kind()) {
    case GitError::Kind::authentication: {
        // Without a matching chain it is unknown which access was refused, so nothing is rejected,
        // signed out or held.
        if (!chain)
            co_return RemoteAddress::redactedText(explain(*error));
        // Source and user are copied before the first await of this branch, so the decisions below
        // rest on the refused access even if the chain is used again meanwhile.
        const std::optional<CredentialSource> source = chain->lastSource();
        const std::optional<QString> user = chain->lastUsername();
        co_await chain->rejectedAsync();
        // Only a GitHub repository's refusal says anything about a GitHub
        // sign-in.
        const bool onGitHub = origin && GitHubRepoCheck::make(*origin, HostingSettings::gitHubAPIBase(), HttpExchange::sharedSession());
        // Signing out needs all three: the refused token is the sign-in's, the address passed the
        // GitHub check, and the login is known.
        if (signedIn && onGitHub && user) {
            QCoro::Task<> signingOut = signOutOfGitHub(*user);
            co_await std::move(signingOut);
        }
        // An access from the Git helper returns here without setting refusedAccount, so this
        // refusal does not hold the site's transfers.
        if (source == CredentialSource::gitHelper)
            co_return RemoteAddress::redactedText(
                FailureText{tr("Der Server hat den Git-Zugang dieses Computers abgelehnt (Token abgelaufen oder "
                               "widerrufen?). Ravelsund hat ihn aus dem Git-Schlüsselbund entfernt; beim nächsten "
                               "Öffnen der Website fragt es nach einem neuen Zugang."),
                            GitFailureText::detail(*error)}
                    .message());
        // The application's own access (or none) was refused: it is not
        // sent again, the site's transfers wait for a new one.
        const QString refusedAccount = user.value_or(m_open.account.value_or(QString()));
        // Another site may have opened during the awaits above. Only the site and chain that met
        // the refusal may be held, or the new site would stop uploading for no reason.
        if (m_open.repository == site && m_open.credentialChain == chain)
            setRefusedAccount(refusedAccount);
        FailureText text = GitFailureText::of(*error);
        text.text += QStringLiteral("\n\n") + accessHeldAdvice(refusedAccount);
        co_return RemoteAddress::redactedText(text.message());
    }
    // These two kinds can have several causes, such as a read-only role or an organization's
    // policy, so they go on to the diagnosis below.
    case GitError::Kind::forbidden:
    case GitError::Kind::notFound:
        break;
    default:
        co_return RemoteAddress::redactedText(explain(*error));
    }

    const QString closing = tr("Deine Änderungen sind auf diesem Computer gesichert und gehen hoch, sobald das geklärt ist.");
    const QString access = signedIn ? tr("Ravelsund nutzt deine Anmeldung (Konto „%1“).").arg(account)
                                    : tr("Ravelsund nutzt den Git-Zugang dieses Computers (Konto „%1“).").arg(account);
    const std::optional<GitHubRepoCheck> check =
        origin ? GitHubRepoCheck::make(*origin, HostingSettings::gitHubAPIBase(), HttpExchange::sharedSession()) : std::nullopt;
    // The question is put with the token the chain used last, so the answer describes that access
    // and not some other account.
    if (check && chain && lastCredentials) {
        std::optional<GitHubRepoCheck::PushDiagnosis> diagnosis;
        // A diagnosis that fails leaves the optional empty, and the general text at the end is
        // used.
        try {
            diagnosis = co_await check->pushDiagnosis(lastCredentials->token);
        } catch (...) {
        }
        if (diagnosis) {
            const QString owner = check->owner();
            const QString fullName = check->fullName();
            QString text;
            switch (*diagnosis) {
            case GitHubRepoCheck::PushDiagnosis::readOnly:
                text = tr("GitHub verweigert den Zugriff: Das Konto „%1“ darf in %2 nur lesen. Einen Owner bitten, dir "
                          "unter Settings → Collaborators and teams die Rolle „Write“ zu geben.")
                           .arg(account, fullName);
                break;
            case GitHubRepoCheck::PushDiagnosis::orgRestricted:
                // The organization blocks a program, not a person, so the advice depends on which
                // program obtained the token: the application's own sign-in or another tool.
                if (signedIn) {
                    const GitHubDeviceFlow flow(GitHubDeviceFlow::defaultClientID(), HttpExchange::sharedSession(),
                                                HostingSettings::gitHubWebBase());
                    // For an owner named my-org this gives the path
                    // organizations/my-org/settings/oauth_application_policy under the GitHub web
                    // address.
                    const QUrl policy =
                        HostingSettings::gitHubWebBase().resolved(QUrl(QStringLiteral("organizations/%1/settings/oauth_application_policy").arg(owner)));
                    text = tr("GitHub verweigert den Zugriff: Die Organisation %1 lässt Ravelsund noch nicht zu.\n\n1. "
                              "Die folgende Seite im Browser als „%2“ öffnen (GitHub zeigt sie für das dort angemeldete "
                              "Konto; sonst ein privates Fenster nehmen) und bei %1 „Request“ drücken:")
                               .arg(owner, account)
                           + QStringLiteral("\n") + flow.authorizationSettings().toString() + QStringLiteral("\n\n")
                           + tr("2. Ein Owner von %1 gibt die Anfrage hier frei:").arg(owner) + QStringLiteral("\n")
                           + policy.toString();
                } else {
                    text = tr("GitHub verweigert den Zugriff: Die Organisation %1 sperrt das Programm, mit dem dein "
                              "Git-Zugang angelegt wurde. Ein Owner muss es freigeben, oder du meldest dich in "
                              "Ravelsund bei GitHub an.")
                               .arg(owner);
                }
                break;
            case GitHubRepoCheck::PushDiagnosis::notVisible:
                text = tr("GitHub verweigert den Zugriff: Das Konto „%1“ sieht %2 nicht (privates Repository ohne "
                          "Zugriff, oder die Adresse stimmt nicht). Einen Owner bitten, dem Konto unter Settings → "
                          "Collaborators and teams Zugriff zu geben, oder unter „Website → Konto für diese Website …“ "
                          "ein anderes Konto wählen.")
                           .arg(account, fullName);
                break;
            // The account may write here and the upload was refused all the same, which leaves the
            // token's own scopes as a likely cause.
            case GitHubRepoCheck::PushDiagnosis::unknown:
                text = tr("GitHub verweigert das Hochladen nach %1 (Fehler 403), obwohl das Konto „%2“ Schreibrecht "
                          "hat. Mögliche Ursache: Das Token hat zu wenige Rechte (Classic: „repo“, Fine-grained: "
                          "„Contents: Read and write“ für dieses Repository).")
                           .arg(fullName, account);
                break;
            }
            co_return RemoteAddress::redactedText(text + QStringLiteral("\n\n") + access + u' ' + closing);
        }
    }
    // The two texts take their arguments in opposite order: the path is %1 when the repository was
    // not found, the account is %1 when writing was refused.
    const QString plain =
        error->kind() == GitError::Kind::notFound
            ? tr("Der Server findet %1 nicht (Fehler 404). Entweder stimmt die Adresse nicht, oder das Konto „%2“ hat "
                 "keinen Zugriff; private Repositories erscheinen dann als „nicht gefunden“.")
                  .arg(repositoryPath, account)
            : tr("Der Server verweigert das Hochladen (Fehler 403): Das Konto „%1“ darf in %2 nicht schreiben. Den "
                 "Admin um Schreibrecht bitten oder einen Zugang mit Schreibrecht verwenden.")
                  .arg(account, repositoryPath);
    co_return RemoteAddress::redactedText(
        FailureText{plain + QStringLiteral("\n\n") + access + u' ' + closing, GitFailureText::detail(*error)}.message());
}

} // namespace Ravelsund
