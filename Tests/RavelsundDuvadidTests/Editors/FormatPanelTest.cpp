#include "EditorTestSupport.h"

#include "Editors/FormatButton.h"
#include "Editors/FormatPanel.h"

#include <QToolButton>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::EditorFixture;

namespace {

QToolButton *button(QWidget *panel, const QString &textOrHelp)
{
    for (QToolButton *b : panel->findChildren<QToolButton *>()) {
        if (b->text() == textOrHelp || b->toolTip() == textOrHelp)
            return b;
    }
    return nullptr;
}

} // namespace

TEST(FormatPanel, ButtonsPerformTheirCommandsAndNothingWhileReadOnly)
{
    EditorFixture f(QStringLiteral("Wort"));
    FormatPanel panel(&f.controller);
    f.view()->selectRange({0, 4});
    ASSERT_NE(button(&panel, QStringLiteral("Fett (Strg+B)")), nullptr);
    button(&panel, QStringLiteral("Fett (Strg+B)"))->click();
    EXPECT_EQ(f.source.text(), QStringLiteral("**Wort**"));
    EXPECT_TRUE(f.view()->hasFocus());
    button(&panel, QStringLiteral("Titel"))->click();
    EXPECT_EQ(f.source.text(), QStringLiteral("# **Wort**"));
    button(&panel, QStringLiteral("Zitat"))->click();
    EXPECT_EQ(f.source.text(), QStringLiteral("> **Wort**")); // a line has one block type

    f.editor.setEditable(false);
    button(&panel, QStringLiteral("Aufzählung"))->click();
    EXPECT_EQ(f.source.text(), QStringLiteral("> **Wort**"));
}

TEST(FormatButton, ShowsThePanelWhileOn)
{
    EditorFixture f;
    FormatButton formatButton(&f.controller);
    formatButton.show();
    EXPECT_FALSE(formatButton.isShown());
    formatButton.click();
    EXPECT_TRUE(formatButton.isShown());
    ASSERT_NE(formatButton.panel(), nullptr);
    formatButton.click();
    EXPECT_FALSE(formatButton.isShown());
}
