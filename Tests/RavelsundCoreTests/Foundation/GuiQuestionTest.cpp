// Questions from an actor's thread answered on the GUI thread: the worker
// waits, the GUI thread keeps running its event loop, and the wait ends when
// the window or the actor goes.

#include "Foundation/ActorThread.h"
#include "Foundation/GuiQuestion.h"

#include "Support/AwaitTask.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

using Question = GuiQuestion<QString, int>;

// Answers on the GUI thread after `delay`, noting the thread it ran on.
Question::Asker answeringLater(std::chrono::milliseconds delay, QThread **askedOn = nullptr)
{
    return [delay, askedOn](int number) -> QCoro::Task<QString> {
        if (askedOn)
            *askedOn = QThread::currentThread();
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await timer;
        co_return QStringLiteral("Antwort %1").arg(number);
    };
}

QCoro::Task<QString> awaited(QFuture<QString> future)
{
    co_return co_await future;
}

struct Failure : std::runtime_error
{
    Failure() : std::runtime_error("Dialog kaputt") {}
};

} // namespace

TEST(GuiQuestion, TheWorkerWaitsForAnAnswerGivenLaterWhileTheGuiThreadRuns)
{
    QObject window;
    QThread *askedOn = nullptr;
    const Question question(&window, answeringLater(std::chrono::milliseconds(80), &askedOn));
    // The GUI thread's loop keeps turning while the worker waits.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);

    ActorThread actor;
    const QString answer = awaitTask(
        awaited(actor.run([question] { return question(7) + QStringLiteral(" · ") + question(8); })));
    EXPECT_EQ(answer, QStringLiteral("Antwort 7 · Antwort 8"));
    EXPECT_EQ(askedOn, QThread::currentThread());
    EXPECT_GT(ticks, 5);

    // An asker's error reaches the worker as it was.
    const GuiQuestion<QString, int> failing(&window, [](int) -> QCoro::Task<QString> {
        throw Failure();
        co_return QString();
    });
    EXPECT_THROW(awaitTask(awaited(actor.run([failing] { return failing(1); }))),
                 Failure);
}

TEST(GuiQuestion, AWindowThatGoesEndsTheWaitAndLaterQuestions)
{
    auto window = std::make_unique<QObject>();
    // The user answers only after the window went, when nobody waits any
    // more; the test lets that happen, so no question is left open at exit.
    QTimer userAnswers;
    userAnswers.setSingleShot(true);
    userAnswers.start(std::chrono::minutes(1));
    std::atomic<int> asked = 0;
    bool answered = false;
    const Question question(window.get(), [&](int) -> QCoro::Task<QString> {
        ++asked;
        co_await userAnswers;
        answered = true;
        co_return QString();
    });
    ActorThread actor;
    QFuture<QString> waiting = actor.run([question] { return question(1); });
    // The window goes once the question is on screen, however long the
    // worker took to ask it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (asked > 0 && window)
            window.reset();
    });
    closer.start(10);
    EXPECT_THROW(awaitTask(awaited(waiting)),
                 CancellationError);
    EXPECT_EQ(asked, 1);
    EXPECT_THROW(actor.runBlocking([question] { return question(2); }), CancellationError);
    EXPECT_EQ(asked, 1);

    userAnswers.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }));
}

TEST(GuiQuestion, AnActorThatShutsDownNeverWaitsForTheUser)
{
    QObject window;
    std::atomic<int> asked = 0;
    const Question question(&window, [&asked](int) -> QCoro::Task<QString> {
        ++asked;
        QTimer timer;
        timer.start(std::chrono::seconds(60));
        co_await timer;
        co_return QString();
    });
    auto actor = std::make_unique<ActorThread>();
    std::atomic<bool> started = false;
    QFuture<QString> waiting = actor->run([question, &started] {
        started = true;
        return question(1);
    });
    while (!started)
        QThread::msleep(1);
    // Destroyed on the GUI thread while its job waits for an answer that the
    // (blocked) GUI thread could never give: the wait ends, nothing hangs.
    actor.reset();
    EXPECT_THROW(waiting.waitForFinished(), CancellationError);
    // The question was never put to the user: its queued call finds it gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0);
}

namespace {

// A window that tells how many connections wait for its end.
class CountedWindow : public QObject
{
public:
    int destroyedReceivers() const { return receivers(SIGNAL(destroyed(QObject *))); }
};

} // namespace

TEST(GuiQuestion, AQuestionThatGoesLeavesNothingOnALongLivedWindow)
{
    CountedWindow window;
    const int before = window.destroyedReceivers();
    ActorThread actor;
    for (int i = 0; i < 50; ++i) {
        const Question question(&window, answeringLater(std::chrono::milliseconds(0)));
        EXPECT_EQ(awaitTask(awaited(actor.run([question, i] { return question(i); }))),
                  QStringLiteral("Antwort %1").arg(i));
    }
    // Done on the worker's side and on the GUI thread's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.destroyedReceivers() == before; }, 10000))
        << window.destroyedReceivers() - before << " connections left";
}
