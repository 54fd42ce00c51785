/*
 * Renders SVG text into a widget after a short pause. setSource() stores the bytes and starts a
 * timer, renderNow() parses them, and paintEvent() draws the last good renderer together with a
 * status chip. m_image and m_isValid are separate on purpose: invalid source clears the flag but
 * leaves the image, so the old picture can be drawn dimmed.
 */
#include "Window/SVGDuvadid.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Window/Checkerboard.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace Ravelsund {

SVGDuvadid::SVGDuvadid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("svgPreview"));
    setAccessibleName(tr("Vorschau der SVG-Datei"));
    setMinimumWidth(180);
    m_timer.setSingleShot(true);
    m_timer.setInterval(renderDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &SVGDuvadid::renderNow);
}

// Defined here because the unique_ptr needs the complete QSvgRenderer, which the header only
// declares.
SVGDuvadid::~SVGDuvadid() = default;

void SVGDuvadid::setSource(const QString &source)
{
    m_source = source.toUtf8();
    // start() on a running timer begins the interval again, so fast typing leads to one rendering
    // at the end.
    m_timer.start();
}

void SVGDuvadid::reset()
{
    // Keeps a pending rendering of the old source from filling the view again.
    m_timer.stop();
    m_image.reset();
    m_imageSize = {};
    m_isValid = true;
    update();
}

void SVGDuvadid::renderNow()
{
    // A direct call also uses up the pending timer, so the same source is not rendered twice.
    m_timer.stop();
    // Parsed into a new renderer, so m_image survives when the source turns out to be invalid.
    auto renderer = std::make_unique<QSvgRenderer>(m_source);
    const QSize size = renderer->isValid() ? renderer->defaultSize() : QSize();
    if (renderer->isValid() && size.width() > 0) {
        m_image = std::move(renderer);
        m_imageSize = size;
        m_isValid = true;
    } else {
        m_isValid = false;
    }
    setAccessibleDescription(chipText());
    update();
}

QString SVGDuvadid::chipText() const
{
    // Tested before the image, as an older picture may still be held while the source is invalid.
    if (!m_isValid)
        return tr("SVG ist gerade ungültig");
    if (m_image)
        return tr("%1 × %2").arg(m_imageSize.width()).arg(m_imageSize.height());
    return {};
}

void SVGDuvadid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Checkerboard::paint(painter, size());

    if (m_image) {
        // Leaves 16 pixels on each side. In a 232×232 widget the room is 200×200, so a 400×200
        // picture is scaled to 200×100 and centred.
        const QRectF room = QRectF(rect()).adjusted(16, 16, -16, -16);
        QSizeF fitted = QSizeF(m_imageSize).scaled(room.size(), Qt::KeepAspectRatio);
        const QRectF target(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.setOpacity(m_isValid ? 1.0 : 0.35);
        m_image->render(&painter, target);
        painter.setOpacity(1.0);
    }

    const QString text = chipText();
    if (text.isEmpty())
        return;
    QFont caption = font();
    caption.setPixelSize(11);
    painter.setFont(caption);
    const QFontMetrics metrics(caption);
    const int iconSize = m_isValid ? 0 : metrics.height();
    const int gap = m_isValid ? 0 : 4;
    const int textWidth = metrics.horizontalAdvance(text);
    const QSize chip(textWidth + iconSize + gap + 12, metrics.height() + 12);
    // Centred, 8 pixels above the lower edge. A valid chip with 60 pixels of text is 72 wide; in a
    // 200 pixel widget it starts at x = 64 and its text at 70.
    const QRect box((width() - chip.width()) / 2, height() - 8 - chip.height(), chip.width(), chip.height());
    QPainterPath capsule;
    capsule.addRoundedRect(box, chip.height() / 2.0, chip.height() / 2.0);
    QColor plate = SemanticColors::color(SemanticColor::cardBackground, palette());
    plate.setAlphaF(0.92);
    painter.fillPath(capsule, plate);
    const QColor colour = SemanticColors::color(m_isValid ? SemanticColor::secondaryText : SemanticColor::orange,
                                                palette());
    int x = box.left() + 6;
    if (!m_isValid) {
        SymbolIcon::icon(QStringLiteral("exclamationmark.triangle"), colour)
            .paint(&painter, QRect(x, box.top() + 6, iconSize, iconSize));
        x += iconSize + gap;
    }
    painter.setPen(colour);
    painter.drawText(QRect(x, box.top() + 6, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace Ravelsund
