#include "Window/MainWindow.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(MainWindow, OpensWithTitleAndSizesAndCloses)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ravelsund CMS (Beta)"));
    EXPECT_EQ(window.size(), QSize(1280, 800));
    EXPECT_EQ(window.minimumSize(), QSize(900, 460));

    window.resize(100, 100); // the minimum holds
    EXPECT_GE(window.width(), 900);
    EXPECT_GE(window.height(), 460);

    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}
