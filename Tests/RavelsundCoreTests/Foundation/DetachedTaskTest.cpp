// Tasks started from slots and timers: their errors reach a handler with
// type and text, and their work runs to its end with nobody awaiting it.

#include "Foundation/DetachedTask.h"
#include "Foundation/Error.h"
#include "Support/AwaitTask.h"

#include <QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace std::chrono_literals;

namespace {

class SaveError : public Error
{
public:
    using Error::Error;
    QString description() const override { return QStringLiteral("Speichern fehlgeschlagen: ") + message(); }
};

QCoro::Task<int> failingLater(QString message)
{
    QTimer timer;
    timer.start(5ms);
    co_await timer;
    throw SaveError(std::move(message));
    co_return 0;
}

} // namespace

TEST(DetachedTask, TheErrorOfATaskStartedFromATimerReachesTheHandlerWithItsType)
{
    Testing::CaughtErrors errors;
    QTimer::singleShot(0, [&] { runDetached(failingLater(QStringLiteral("Platte voll")), errors.handler()); });
    try {
        errors.rethrowNext();
        ADD_FAILURE() << "no error";
    } catch (const SaveError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Platte voll"));
        EXPECT_EQ(errorDescription(std::current_exception()), QStringLiteral("Speichern fehlgeschlagen: Platte voll"));
    }

    // Work that succeeds runs to its end and reports nothing.
    bool done = false;
    runDetached(
        [](bool &flag) -> QCoro::Task<> {
            QTimer timer;
            timer.start(5ms);
            co_await timer;
            flag = true;
        }(done),
        errors.handler());
    EXPECT_THROW(errors.rethrowNext(100ms), std::runtime_error); // nothing came…
    EXPECT_TRUE(done);                                           // …and the work was done
}

TEST(DetachedTask, ErrorDescriptionsForEveryKindOfError)
{
    EXPECT_EQ(errorDescription(std::make_exception_ptr(Error(QStringLiteral("Nicht gefunden")))),
              QStringLiteral("Nicht gefunden"));
    EXPECT_EQ(errorDescription(std::make_exception_ptr(std::runtime_error("kaputt"))), QStringLiteral("kaputt"));
    EXPECT_EQ(errorDescription(std::make_exception_ptr(42)), QStringLiteral("Unbekannter Fehler"));
}
