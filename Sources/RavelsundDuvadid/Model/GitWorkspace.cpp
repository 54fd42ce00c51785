#include "Model/GitWorkspace.h"

#include "Foundation/CancellationError.h"
#include "Model/SiteModel.h"

#include <QTimer>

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

void GitWorkspace::setGitHub(GitHubDeviceFlow value)
{
    m_gitHub = std::make_unique<GitHubDeviceFlow>(std::move(value));
}

} // namespace Ravelsund
