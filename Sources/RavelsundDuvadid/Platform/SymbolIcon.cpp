/*
 * Turns named SVG files from the application bundle into icons that are rendered on demand. The
 * text of a symbol is loaded through a process-wide cache and handed to an icon engine together
 * with its normal and disabled colours. The engine puts the colour into the SVG each time it
 * paints, so one cached text serves any colour and size. Colours are fixed when the icon is made,
 * so a widget whose palette changes needs a new icon.
 */
#include "Platform/SymbolIcon.h"

#include "Foundation/ResourceBundle.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

namespace Ravelsund::SymbolIcon {

namespace {

QString iconsFolder()
{
    // The bundle is located on the first call only. If it is not found, the empty result is kept
    // too and all symbols stay unknown for the process.
    static const QString folder = [] {
        const QString bundle = ResourceBundle::locate(QStringLiteral("Ravelsund_RavelsundDuvadid.bundle"));
        return bundle.isEmpty() ? QString() : bundle + QStringLiteral("/Icons");
    }();
    return folder;
}

// The SVG text of a symbol, read once per process.
QByteArray svgText(const QString &symbolName)
{
    static QHash<QString, QByteArray> cache;
    const auto found = cache.constFind(symbolName);
    if (found != cache.constEnd())
        return *found;
    QByteArray text;
    // A name with a slash is never looked up, which keeps the path directly inside the icons
    // folder.
    if (!iconsFolder().isEmpty() && !symbolName.contains(QLatin1Char('/'))) {
        QFile file(iconsFolder() + QLatin1Char('/') + symbolName + QStringLiteral(".svg"));
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
    }
    // Failures are stored as empty text as well, so an unknown name does not touch the disk again.
    cache.insert(symbolName, text);
    return text;
}

// Draws the stroke-only SVG in one colour per icon mode, at any size, so
// the icon stays sharp on every screen scale.
class SymbolEngine : public QIconEngine
{
public:
    SymbolEngine(QByteArray svg, QColor normal, QColor disabled)
        : m_svg(std::move(svg)), m_normal(normal), m_disabled(disabled)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const QColor color = mode == QIcon::Disabled ? m_disabled : m_normal;
        QByteArray text = m_svg;
        // HexRgb drops the alpha channel, so transparency is applied through the painter's opacity
        // below. A colour with alpha 0.4 on a painter at opacity 0.5 is drawn at 0.2.
        text.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
        QSvgRenderer renderer(text);
        painter->save();
        painter->setOpacity(painter->opacity() * color.alphaF());
        renderer.render(painter, QRectF(rect));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap has undefined content, and the strokes cover only part of it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap result = pixmap(size * scale, mode, state);
        result.setDevicePixelRatio(scale);
        return result;
    }

    QIconEngine *clone() const override { return new SymbolEngine(m_svg, m_normal, m_disabled); }
    QString key() const override { return QStringLiteral("RavelsundSymbol"); }

private:
    QByteArray m_svg;
    QColor m_normal;
    QColor m_disabled;
};

} // namespace

bool exists(const QString &symbolName)
{
    return !svgText(symbolName).isEmpty();
}

QIcon icon(const QString &symbolName, const QColor &color)
{
    const QByteArray svg = svgText(symbolName);
    if (svg.isEmpty())
        return {};
    QColor disabled = color;
    // Scaled from the given alpha, not set outright: an opaque colour becomes 0.4 and a
    // half-transparent one 0.2.
    disabled.setAlphaF(color.alphaF() * 0.4);
    return QIcon(new SymbolEngine(svg, color, disabled));
}

QIcon icon(const QString &symbolName, QWidget *owner)
{
    const QPalette palette = owner ? owner->palette() : QPalette();
    // Recorded before the lookup, so the property is set even when the symbol is unknown and a
    // null icon is returned.
    if (owner)
        owner->setProperty(symbolProperty, symbolName);
    const QByteArray svg = svgText(symbolName);
    if (svg.isEmpty())
        return {};
    return QIcon(new SymbolEngine(svg, palette.color(QPalette::Active, QPalette::WindowText),
                                  palette.color(QPalette::Disabled, QPalette::WindowText)));
}

} // namespace Ravelsund::SymbolIcon
