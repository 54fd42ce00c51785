#include "Model/Git/GitWorkspace.h"

#include "Foundation/AnnouncedFields.h"
#include "Foundation/CancellationError.h"
#include "Model/SiteModel.h"

#include <QTimer>

#include <utility>

namespace Ravelsund {

GitWorkspace::GitWorkspace(SiteModel &model)
    : SitePart(model)
{
    // The build line belongs to the site it watches: another folder or
    // another repository ends it.
    connect(&m_model, &SiteModel::rootChanged, this, &GitWorkspace::endBuildWatch);
    connect(this, &GitWorkspace::siteChanged, this, &GitWorkspace::endBuildWatch);

    // The background synchronisation's timer, the context of the questions
    // the repository's thread puts to this window, and the GitHub device
    // flow (the accounts signed in are read by SiteModel::create()).
    m_draftSyncTask = new QTimer(this);
    m_draftSyncTask->setSingleShot(true);
    connect(m_draftSyncTask, &QTimer::timeout, this, [this] { launch(syncDraft(true)); });
    m_questionContext = new QObject(this);
    m_gitHub = std::make_unique<GitHubDeviceFlow>(GitHubDeviceFlow::standard());
}

GitWorkspace::~GitWorkspace()
{
    letGo();
}

void GitWorkspace::letGo()
{
    if (m_buildTask)
        m_buildTask->request_stop();
    // An open conflict question is let go: its asker ends without an answer.
    if (const auto promise = std::exchange(m_conflictAnswer, nullptr)) {
        promise->setException(std::make_exception_ptr(CancellationError()));
        promise->finish();
    }
}

void GitWorkspace::replaceSite(GitSite site)
{
    const GitSite old = std::exchange(m_open, std::move(site));
    // Nothing of another site's synchronisation runs on.
    if (old.repository != m_open.repository)
        m_draftSyncTask->stop();
    // Announced in the order an opening sets them: what the site is, then
    // its state.
    using namespace AnnouncedFields;
    static const auto table = std::make_tuple(
        bySignal(&GitSite::foreignChanges, &GitWorkspace::foreignChangesChanged),
        bySignal(&GitSite::ownWrites, &GitWorkspace::ownWritesChanged),
        bySignal(&GitSite::repository, &GitWorkspace::siteChanged),
        bySignal(&GitSite::credentialChain, &GitWorkspace::credentialChainChanged),
        bySignal(&GitSite::origin, &GitWorkspace::siteOriginChanged),
        bySignal(&GitSite::account, &GitWorkspace::siteAccountChanged),
        bySignal(&GitSite::accountSource, &GitWorkspace::siteAccountSourceChanged),
        bySignal(&GitSite::authorName, &GitWorkspace::authorNameChanged),
        bySignal(&GitSite::buildClient, &GitWorkspace::buildClientChanged),
        bySignal(&GitSite::draftStatus, &GitWorkspace::draftStatusChanged),
        bySignal(&GitSite::gitInfo, &GitWorkspace::gitInfoChanged),
        bySignal(&GitSite::unpublished, &GitWorkspace::unpublishedChanged),
        bySignal(&GitSite::refusedAccount, &GitWorkspace::refusedAccountChanged));
    announce(old, m_open, [this](auto) { return this; }, table);
}

void GitWorkspace::setGitHub(GitHubDeviceFlow value)
{
    m_gitHub = std::make_unique<GitHubDeviceFlow>(std::move(value));
}

} // namespace Ravelsund
