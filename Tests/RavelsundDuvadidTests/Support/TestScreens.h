#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QSize>

namespace Ravelsund::Testing::TestScreens {

// The screens of the offscreen platform in this test program, side by side:
// the platform's usual 800 × 800 (the first), a laptop's 1100 × 720, a
// desktop's 1600 × 1000 and a small netbook's 1024 × 600.
inline const QSize usual{800, 800};
inline const QSize laptop{1100, 720};
inline const QSize desktop{1600, 1000};
inline const QSize netbook{1024, 600};

inline QByteArray offscreenConfiguration()
{
    return R"({"screens": [
        {"name": "Standard", "x": 0, "y": 0, "width": 800, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Laptop", "x": 800, "y": 0, "width": 1100, "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Arbeitsplatz", "x": 1900, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Netbook", "x": 3500, "y": 0, "width": 1024, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})";
}

// The screen of that size, or nullptr (another platform than offscreen).
inline QScreen *sized(QSize size)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->geometry().size() == size)
            return screen;
    return nullptr;
}

} // namespace Ravelsund::Testing::TestScreens
