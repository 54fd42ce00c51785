#include "Preview/WebEngineWarmUp.h"
#include "Support/RunUntil.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace std::chrono_literals;

namespace {

// Turns the event loop for a while; false as soon as the engine was warmed.
bool staysCold(std::chrono::milliseconds span, const std::function<void()> &each = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < span.count()) {
        if (each)
            each();
        QTest::qWait(40);
        if (WebEngineWarmUp::done())
            return false;
    }
    return true;
}

} // namespace

// The engine starts only once no site is being opened and nobody typed or
// clicked for the quiet time; then once, and a second arrangement is none.
TEST(WebEngineWarmUp, WaitsForAQuietWindowAfterTheOpening)
{
    QLineEdit field;
    field.show();
    bool opening = true;
    int asked = 0;
    WebEngineWarmUp::schedule(
        [&] {
            ++asked;
            return !opening;
        },
        200ms);
    EXPECT_TRUE(staysCold(700ms)) << "started while a site was being opened";
    EXPECT_GT(asked, 0);

    opening = false;
    EXPECT_TRUE(staysCold(700ms, [&] { QTest::keyClick(&field, Qt::Key_A); }))
        << "started while the person typed";
    EXPECT_GT(field.text().size(), 10);

    ASSERT_TRUE(Testing::runUntil([] { return WebEngineWarmUp::done(); }, 20000));
    const int askedBefore = asked;
    WebEngineWarmUp::schedule([&] { return ++asked > 0; }, 10ms);
    QTest::qWait(100);
    EXPECT_EQ(asked, askedBefore);
}
