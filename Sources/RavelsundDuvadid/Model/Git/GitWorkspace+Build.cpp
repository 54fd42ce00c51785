/*
 * Follows the server's build of one commit and shows its phase until it ends, a time limit passes
 * or the watch is stopped. watchBuild stops the watch before, resets what is shown and launches
 * runBuildWatch, which asks the hosting service, publishes the answer and sleeps in a loop.
 * m_buildTask holds the stop source of the newest watch, and endBuildWatch uses it to cancel and
 * clear the display. After each wait for the host or the timer, the coroutine checks for a stop
 * before it touches the model, so an old watch cannot overwrite the phase of a newer one.
 */
#include "Model/Git/GitWorkspace.h"

#include "Model/SiteModel.h"

#include "Foundation/CancellationError.h"
#include "Foundation/DetachedTask.h"
#include "Platform/Launch.h"
#include "Hosting/BuildStatusSource.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <ctime>

namespace Ravelsund {

namespace {

using namespace std::chrono_literals;

// At one question every 10 seconds, a full watch of 900 seconds asks about 90 times. The 180
// seconds apply only after publishing, while the server reports no build at all.
constexpr std::chrono::milliseconds pollInterval = 10s;
constexpr std::chrono::milliseconds noReportLimit = 180s;
constexpr std::chrono::milliseconds longestWatch = 900s;

// Milliseconds on a clock that keeps counting while the computer sleeps.
std::chrono::milliseconds bootClock()
{
    // CLOCK_MONOTONIC stands still during suspend on Linux, so a watch measured by it could go on
    // long after its limit had passed in real time.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::nanoseconds(now.tv_nsec));
}

// Sleeps on the GUI thread's event loop; a stop wakes it with
// CancellationError.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token stop)
{
    // The timer and the stop callback share this state. It is held by shared pointer because the
    // timer is not cancelled by a stop and may fire after the coroutine has ended.
    struct Wake
    {
        QPromise<void> promise;
        std::atomic_bool done = false;
        void finish()
        {
            // Whichever comes first finishes the promise, and the other finds done already set. It
            // is atomic because a stop callback runs on the thread that requests the stop.
            if (!done.exchange(true))
                promise.finish();
        }
    };
    auto wake = std::make_shared<Wake>();
    wake->promise.start();
    QFuture<void> woken = wake->promise.future();
    QTimer::singleShot(duration, [wake] { wake->finish(); });
    {
        // If the stop was requested before, the callback runs right here in its constructor and
        // the await below returns without waiting for the timer.
        std::stop_callback onStop(stop, [wake] { wake->finish(); });
        co_await woken;
    }
    if (stop.stop_requested())
        throw CancellationError();
}

} // namespace

GitWorkspace::BuildWatchTiming GitWorkspace::BuildWatchTiming::standard()
{
    return {bootClock, sleepFor};
}

void GitWorkspace::watchBuild(bool afterPublish)
{
    // The old watch is stopped before anything is reset, so it cannot write its result over the
    // cleared state.
    if (m_buildTask)
        m_buildTask->request_stop();
    m_buildTask.reset();
    setBuildStatus(std::nullopt);
    if (m_model.mode() != SiteMode::Git || !m_open.repository || !m_open.buildClient) {
        setBuildPhase(std::nullopt);
        return;
    }
    // After publishing a build is expected, so waiting shows at once. Otherwise the line stays
    // empty until the first answer.
    setBuildPhase(afterPublish ? std::optional<BuildPhase>(BuildPhase::waiting()) : std::nullopt);
    std::stop_source source;
    m_buildTask = source;
    // The watch holds the model only weakly: a closed window's model goes,
    // and the watch ends at its next wake-up without touching it. It is
    // counted as this part's work all the same.
    Ravelsund::launch(nullptr,
                      launched().counted(runBuildWatch(QPointer<SiteModel>(&m_model), m_open.repository,
                                                       m_open.credentialChain, m_open.buildClient, afterPublish,
                                                       m_buildWatchTiming, source.get_token())),
                      [model = QPointer<SiteModel>(&m_model)](const QString &error) {
                          if (model)
                              model->setErrorMessage(error);
                      });
}

// A static-style coroutine by its use: all it needs comes in as arguments held by value, so it can
// outlive the window and the site it was started for.
QCoro::Task<> GitWorkspace::runBuildWatch(QPointer<SiteModel> model, std::shared_ptr<SiteRepository> site,
                                       std::shared_ptr<GitCredentialChain> credentials,
                                       std::shared_ptr<const BuildStatusSource> client, bool afterPublish,
                                       BuildWatchTiming timing, std::stop_token stop)
{
    const std::chrono::milliseconds start = timing.now();
    const auto elapsed = [&] { return timing.now() - start; };
    const auto unavailable = [](const QString &reason) {
        return std::optional<BuildPhase>(BuildPhase::unavailable(reason));
    };
    const QString tooLong = tr("Der Build läuft seit über 15 Minuten. Den Stand zeigt das Log beim Server.");
    std::exception_ptr failure;
    try {
        // The commit is fixed for the whole watch.
        QCoro::Task<std::optional<QString>> liveLookup = site->liveCommitID();
        std::optional<QString> commit = co_await liveLookup;
        // Without a live commit the current head is watched instead.
        if (!commit) {
            QCoro::Task<QString> headLookup = site->headCommitID();
            commit = co_await headLookup;
        }
        while (true) {
            if (stop.stop_requested())
                co_return;
            // Asked anew every time: a renewed token is used. Not a Git
            // transfer, so a refusal's advice never looks at this lookup.
            // A Git password is never sent as a token: where the host's Git
            // takes passwords, only the application's own token goes.
            std::optional<QString> token;
            if (credentials) {
                QCoro::Task<std::optional<GitCredentials>> credentialLookup =
                    client->gitCredentialsAreTokens() ? credentials->credentialsForAPIAsync()
                                                      : credentials->applicationCredentialsForAPIAsync();
                if (const std::optional<GitCredentials> found = co_await credentialLookup)
                    token = found->token;
            }
            std::optional<BuildStatus> answer;
            std::optional<QDateTime> retryAt;
            // Only a rate limit is caught here: answer stays empty, retryAt is set, and the loop
            // goes straight to the waiting time. Other errors end the watch in the outer handler.
            try {
                QCoro::Task<BuildStatus> request = client->status(*commit, token);
                answer = co_await request;
            } catch (const BuildStatus::HostError &error) {
                // Too many requests: neither the end of the watch nor a
                // missing permission. Asked again from the host's time on.
                if (error.kind() != BuildStatus::HostError::Kind::rateLimited)
                    throw;
                retryAt = error.retryAt();
            }
            // The model can be gone or a newer watch running once the request returns, so both are
            // checked before the answer is shown.
            if (!model || stop.stop_requested())
                co_return;
            if (answer) {
                model->git()->setBuildStatus(*answer);
                switch (answer->state) {
                case BuildStatus::State::success:
                    model->git()->setBuildPhase(BuildPhase::online());
                    co_return;
                case BuildStatus::State::failure:
                    model->git()->setBuildPhase(BuildPhase::failed());
                    // Only a build that followed publishing raises an error message; otherwise the
                    // failed phase in the status bar is all.
                    if (afterPublish)
                        model->git()->reportBuildFailure(*answer);
                    co_return;
                case BuildStatus::State::running:
                    model->git()->setBuildPhase(BuildPhase::running());
                    break;
                case BuildStatus::State::none:
                    // When nothing was just published, no report means there is nothing to follow,
                    // and the watch ends without a phase. After publishing, the build may still be
                    // about to start, so the question is repeated up to the limit.
                    if (!afterPublish) {
                        model->git()->setBuildPhase(std::nullopt);
                        co_return;
                    }
                    if (elapsed() > noReportLimit) {
                        model->git()->setBuildPhase(BuildPhase::notReported());
                        co_return;
                    }
                    break;
                }
            }
            // Checked after the answer, so a build that ends late still shows its real result.
            if (elapsed() > longestWatch) {
                model->git()->setBuildPhase(unavailable(tooLong));
                co_return;
            }
            std::chrono::milliseconds wait = pollInterval;
            if (retryAt) {
                const qint64 untilRetry = QDateTime::currentDateTimeUtc().msecsTo(*retryAt);
                if (untilRetry > 0)
                    wait = std::chrono::milliseconds(untilRetry);
                // The host's time is cut to what is left of the watch. At 300 seconds with a retry
                // in 1200, the wait is 600 seconds, followed by one last question. The lower bound
                // of zero covers the limit passing between the check above and this line.
                const std::chrono::milliseconds left = longestWatch - elapsed();
                wait = std::max(std::min(wait, left), std::chrono::milliseconds(0));
            }
            QCoro::Task<> sleeping = timing.sleep(wait, stop);
            co_await sleeping;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A stop arrives as CancellationError from the sleep and ends quietly; everything else goes on
    // to be shown.
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
    }
    if (!model || stop.stop_requested())
        co_return;
    // A failure is worth showing only after publishing. In other cases the phase is cleared, so
    // that opening a site does not present an error nobody asked about.
    model->git()->setBuildPhase(afterPublish ? unavailable(errorDescription(failure)) : std::nullopt);
}

void GitWorkspace::endBuildWatch()
{
    // m_buildTask stays set when a watch ends by itself, so its last phase is cleared here too.
    if (!m_buildTask)
        return;
    m_buildTask->request_stop();
    m_buildTask.reset();
    setBuildStatus(std::nullopt);
    setBuildPhase(std::nullopt);
}

void GitWorkspace::reportBuildFailure(const BuildStatus &status)
{
    QString message = tr("Der Build beim Server ist fehlgeschlagen. Die Website zeigt in der Regel weiter den "
                         "bisherigen Stand; deine Änderungen sind auf dem Server gespeichert.");
    if (const std::optional<QString> failures = status.failureText())
        message += QStringLiteral("\n\n") + *failures;
    if (status.logURL())
        message += tr("\n\nDie Einzelheiten stehen im Log (unten rechts „Log öffnen“), für die Person, die die "
                      "Website eingerichtet hat.");
    else
        message += tr("\n\nBitte die Person informieren, die die Website eingerichtet hat.");
    // An error already on display is kept and this one added below it, so neither message is lost.
    if (m_model.errorMessage() && !m_model.errorMessage()->isEmpty())
        m_model.setErrorMessage(*m_model.errorMessage() + QStringLiteral("\n\n") + message);
    else
        m_model.setErrorMessage(message);
}

} // namespace Ravelsund
