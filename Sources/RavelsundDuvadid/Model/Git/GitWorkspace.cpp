#include "Model/Git/GitWorkspace.h"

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
    announceIf(this, old.foreignChanges != m_open.foreignChanges, &GitWorkspace::foreignChangesChanged);
    announceIf(this, old.ownWrites != m_open.ownWrites, &GitWorkspace::ownWritesChanged);
    announceIf(this, old.repository != m_open.repository, &GitWorkspace::siteChanged);
    announceIf(this, old.credentialChain != m_open.credentialChain, &GitWorkspace::credentialChainChanged);
    announceIf(this, old.origin != m_open.origin, &GitWorkspace::siteOriginChanged);
    announceIf(this, old.account != m_open.account, &GitWorkspace::siteAccountChanged);
    announceIf(this, old.accountSource != m_open.accountSource, &GitWorkspace::siteAccountSourceChanged);
    announceIf(this, old.authorName != m_open.authorName, &GitWorkspace::authorNameChanged);
    announceIf(this, old.buildClient != m_open.buildClient, &GitWorkspace::buildClientChanged);
    announceIf(this, old.draftStatus != m_open.draftStatus, &GitWorkspace::draftStatusChanged);
    announceIf(this, old.gitInfo != m_open.gitInfo, &GitWorkspace::gitInfoChanged);
    announceIf(this, old.unpublished != m_open.unpublished, &GitWorkspace::unpublishedChanged);
}

void GitWorkspace::setGitHub(GitHubDeviceFlow value)
{
    m_gitHub = std::make_unique<GitHubDeviceFlow>(std::move(value));
}

} // namespace Ravelsund
