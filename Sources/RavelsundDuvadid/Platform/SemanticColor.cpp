/*
 * Maps each colour role to a light and a dark value and picks one of them. Callers pass either the
 * choice itself or a palette, from whose window colour the choice is derived on each call. Nothing
 * is cached, so a later call with a changed palette gives the matching colour.
 */
#include "Platform/SemanticColor.h"

#include <QPalette>

namespace Ravelsund::SemanticColors {

namespace {

struct Pair
{
    QColor light;
    QColor dark;
};

Pair pair(SemanticColor role)
{
    // There is no default label, so compilers that check enum switches can point out a role
    // without a colour. A value outside the enum falls through to a pair of invalid colours.
    switch (role) {
    case SemanticColor::secondaryText:
        // Text roles are black or white with an alpha, so they blend with whatever lies beneath:
        // 140 of 255 is about 55 percent opaque.
        return {QColor(0, 0, 0, 140), QColor(255, 255, 255, 140)};
    case SemanticColor::tertiaryText:
        return {QColor(0, 0, 0, 66), QColor(255, 255, 255, 64)};
    case SemanticColor::tint:
        return {QColor(0x00, 0x7a, 0xff), QColor(0x0a, 0x84, 0xff)};
    case SemanticColor::red:
        return {QColor(0xd7, 0x26, 0x1e), QColor(0xff, 0x45, 0x3a)};
    case SemanticColor::orange:
        return {QColor(0xc9, 0x6a, 0x00), QColor(0xff, 0x9f, 0x0a)};
    case SemanticColor::green:
        return {QColor(0x24, 0x8a, 0x3d), QColor(0x30, 0xd1, 0x58)};
    case SemanticColor::blue:
        return {QColor(0x00, 0x7a, 0xff), QColor(0x0a, 0x84, 0xff)};
    case SemanticColor::yellow:
        return {QColor(0xb2, 0x8b, 0x00), QColor(0xff, 0xd6, 0x0a)};
    case SemanticColor::sidebarBackground:
        return {QColor(0xee, 0xee, 0xf0), QColor(0x2a, 0x2a, 0x2d)};
    case SemanticColor::contentBackground:
        return {QColor(0xff, 0xff, 0xff), QColor(0x1e, 0x1e, 0x20)};
    case SemanticColor::cardBackground:
        return {QColor(0xf5, 0xf5, 0xf7), QColor(0x2c, 0x2c, 0x2e)};
    case SemanticColor::separator:
        return {QColor(0, 0, 0, 28), QColor(255, 255, 255, 36)};
    case SemanticColor::codeBackground:
        return {QColor(0, 0, 0, 13), QColor(255, 255, 255, 20)};
    case SemanticColor::pink:
        return {QColor(0xc8, 0x1e, 0x5b), QColor(0xff, 0x5c, 0x8a)};
    case SemanticColor::purple:
        return {QColor(0x8e, 0x3c, 0xc0), QColor(0xc9, 0x7b, 0xf5)};
    case SemanticColor::teal:
        return {QColor(0x16, 0x7f, 0x93), QColor(0x5a, 0xd0, 0xe6)};
    case SemanticColor::indigo:
        return {QColor(0x47, 0x45, 0xc2), QColor(0x8e, 0x8c, 0xff)};
    }
    return {};
}

} // namespace

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255 and is the mean of the largest and smallest channel. The dark
    // content background (30, 30, 32) gives 31 and counts as dark; the light sidebar (238, 238,
    // 240) gives 239 and does not.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor color(SemanticColor role, bool dark)
{
    const Pair p = pair(role);
    return dark ? p.dark : p.light;
}

QColor color(SemanticColor role, const QPalette &palette)
{
    return color(role, isDark(palette));
}

} // namespace Ravelsund::SemanticColors
