/*
 * Checks icons by their pixels: each is rendered for 32 by 32 and the pixels near the asked colour
 * are counted, with no stored pictures to compare. The names come from the symbol table in the
 * source tree, so a new row is tested without a change here. The last test covers colours that
 * depend on how dark a palette's window is.
 */
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

QStringList tableSymbols()
{
    QFile file(QStringLiteral(RAVELSUND_SOURCE_DIR "/Icons/symbols.tsv"));
    // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The caller asserts that the list is not empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList names;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first tab-separated column is the name; the rest of the row is ignored.
        names << line.section(QLatin1Char('\t'), 0, 0);
    }
    return names;
}

// The share of pixels drawn in roughly the given colour.
int pixelsOf(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Mostly transparent edge pixels are left out. Each channel may differ by up to 39:
            // for the red 220, 20, 20 that accepts red from 181 and green and blue up to 59.
            if (c.alpha() > 128 && qAbs(c.red() - color.red()) < 40 && qAbs(c.green() - color.green()) < 40
                && qAbs(c.blue() - color.blue()) < 40)
                ++count;
        }
    return count;
}

} // namespace

TEST(SymbolIcon, EverySymbolOfTheTableIsDrawnInTheAskedColour)
{
    const QStringList names = tableSymbols();
    ASSERT_FALSE(names.isEmpty());
    const QColor red(220, 20, 20);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(SymbolIcon::exists(name));
        const QImage image = SymbolIcon::icon(name, red).pixmap(32, 32).toImage();
        // At least 9 matching pixels are needed, which even a thin line drawing reaches, while an
        // empty or wrongly coloured one fails.
        EXPECT_GT(pixelsOf(image, red), 8);
    }
}

TEST(SymbolIcon, UnknownAndPathLikeNamesGiveNoIcon)
{
    EXPECT_TRUE(SymbolIcon::icon(QStringLiteral("no.such.symbol"), QColor(Qt::black)).isNull());
    // A name with path steps must not be followed to a file elsewhere; it gives a null icon just
    // like an unknown name.
    EXPECT_TRUE(SymbolIcon::icon(QStringLiteral("../symbols"), QColor(Qt::black)).isNull());
}

TEST(SymbolIcon, WidgetIconFollowsThePaletteAndRecordsTheSymbol)
{
    QLabel label;
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(10, 120, 10));
    label.setPalette(palette);
    // Given a widget instead of a colour, icon() takes the palette's WindowText, so the palette
    // has to be set before this call.
    const QImage image = SymbolIcon::icon(QStringLiteral("lock.doc"), &label).pixmap(32, 32).toImage();
    EXPECT_GT(pixelsOf(image, QColor(10, 120, 10)), 8);
    EXPECT_EQ(label.property(SymbolIcon::symbolProperty).toString(), QStringLiteral("lock.doc"));
}

TEST(SemanticColor, DarkValuesFollowTheWindowColour)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    EXPECT_FALSE(SemanticColors::isDark(light));
    EXPECT_TRUE(SemanticColors::isDark(dark));
    // Passing a dark palette must give the same value as asking for the dark variant directly with
    // true.
    EXPECT_EQ(SemanticColors::color(SemanticColor::red, dark), SemanticColors::color(SemanticColor::red, true));
    EXPECT_NE(SemanticColors::color(SemanticColor::sidebarBackground, light),
              SemanticColors::color(SemanticColor::sidebarBackground, dark));
}
