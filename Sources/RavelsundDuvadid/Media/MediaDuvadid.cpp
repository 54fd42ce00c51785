/*
 * Builds a popup for one media item and tells its owner what the user chose. The constructor lays
 * out the thumbnail, the text lines from details() and the buttons; popUp() then sizes it, places
 * it near a rectangle and shows it. Inserting and the large preview are only signalled, so the
 * owner must connect to them, while revealing the file is done here. Any hide emits dismissed().
 */
#include "Media/MediaDuvadid.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Workspace.h"
#include "Media/HeifImage.h"
#include "Media/MediaThumbnail.h"

#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// Gives the size of the picture as it is seen, or an invalid size when there is none to tell;
// details() then leaves that part out. The extension alone picks the way of reading.
QSize pixelSize(const QString &file)
{
    const QString extension = QFileInfo(file).suffix().toLower();
    if (extension == QLatin1String("heic") || extension == QLatin1String("heif")) {
        QFile heif(file);
        // The whole file is read into memory below, so files over 256 MiB are turned away first.
        if (!heif.open(QIODevice::ReadOnly) || heif.size() > 256 * 1024 * 1024)
            return {};
        return HeifImage::size(heif.readAll());
    }
    // Vector formats have no pixel size of their own.
    if (extension == QLatin1String("svg") || extension == QLatin1String("pdf"))
        return {};
    QImageReader reader(file);
    reader.setAutoTransform(true);
    // size() reports the stored size even with auto transform on, so a quarter turn has to be
    // applied by hand. The tested bit is part of each transformation with a quarter turn, 270
    // degrees and the mirrored ones included: a stored 4032 × 3024 becomes 3024 × 4032.
    QSize size = reader.size();
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

QLabel *captionLabel(const QString &text, QWidget *parent, bool secondary)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette));
        label->setPalette(palette);
    }
    return label;
}

} // namespace

// Only known parts are collected before joining, so no stray separator appears: a PDF gives its
// file size alone and a missing file gives an empty text. SI units count in thousands, so
// 1,200,000 bytes are 1.2 MB, with the decimal sign of the locale.
QString MediaDuvadid::details(const QString &file)
{
    QStringList parts;
    const QSize size = pixelSize(file);
    if (size.isValid() && !size.isEmpty())
        parts << tr("%1 × %2 px").arg(size.width()).arg(size.height());
    const QFileInfo info(file);
    if (info.exists() && info.isFile())
        parts << QLocale().formattedDataSize(info.size(), 1, QLocale::DataSizeSIFormat);
    return parts.join(QStringLiteral(" · "));
}

// The item is copied, so the caller's own may go away while the popover is open.
MediaDuvadid::MediaDuvadid(const MediaItem &item, bool isUsed, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_item(item)
{
    setObjectName(QStringLiteral("mediaPopover"));
    // The popover deletes itself once closed, so a pointer kept by the owner must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QFileInfo(item.url).fileName());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    m_thumbnail = new MediaThumbnail(QSize(360, 270), true, this);
    m_thumbnail->setFixedSize(360, 270);
    m_thumbnail->setCornerRadius(8);
    QColor back = palette().color(QPalette::WindowText);
    back.setAlphaF(0.06);
    m_thumbnail->setBackground(back);
    m_thumbnail->setFile(item.url);
    layout->addWidget(m_thumbnail);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *name = new QLabel(QFileInfo(item.url).fileName(), this);
    name->setObjectName(QStringLiteral("popoverName"));
    QFont headline = name->font();
    headline.setPixelSize(13);
    headline.setBold(true);
    name->setFont(headline);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(name);
    auto *detailLine = captionLabel(details(item.url), this, true);
    detailLine->setObjectName(QStringLiteral("popoverDetails"));
    lines->addWidget(detailLine);
    // m_origin stays null for an item without an absolute reference, so users of originLabel()
    // have to test it.
    if (item.absoluteRef) {
        m_origin = captionLabel(tr("Aus public/, im Text als %1").arg(*item.absoluteRef), this, true);
        m_origin->setObjectName(QStringLiteral("popoverOrigin"));
        m_origin->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(m_origin);
    }
    auto *usedRow = new QHBoxLayout;
    usedRow->setSpacing(4);
    const QString symbol = isUsed ? QStringLiteral("checkmark.circle") : QStringLiteral("circle.dashed");
    const QColor color = isUsed ? SemanticColors::color(SemanticColor::secondaryText, palette())
                                : SemanticColors::color(SemanticColor::orange, palette());
    auto *usedIcon = new QLabel(this);
    usedIcon->setPixmap(SymbolIcon::icon(symbol, color).pixmap(12, 12));
    usedIcon->setProperty(SymbolIcon::symbolProperty, symbol);
    m_used = captionLabel(isUsed ? tr("Im Eintrag verwendet") : tr("Im Eintrag nicht verwendet"), this, false);
    m_used->setObjectName(QStringLiteral("popoverUsed"));
    m_used->setProperty(SymbolIcon::symbolProperty, symbol);
    // Only the unused state colours the text as well as the icon; in the used state the text keeps
    // its normal colour.
    if (!isUsed) {
        QPalette orange = m_used->palette();
        orange.setColor(QPalette::WindowText, color);
        m_used->setPalette(orange);
    }
    usedRow->addWidget(usedIcon);
    usedRow->addWidget(m_used);
    usedRow->addStretch(1);
    lines->addLayout(usedRow);
    layout->addLayout(lines);

    auto *buttons = new QHBoxLayout;
    m_insert = new QPushButton(tr("Einfügen"), this);
    m_insert->setDefault(true);
    m_insert->setAutoDefault(true);
    m_large = new QPushButton(tr("Großansicht"), this);
    m_reveal = new QPushButton(this);
    m_reveal->setIcon(SymbolIcon::icon(QStringLiteral("folder"), m_reveal));
    m_reveal->setAccessibleName(tr("Im Dateimanager"));
    m_reveal->setToolTip(tr("Im Dateimanager zeigen"));
    m_reveal->setFlat(true);
    buttons->addWidget(m_insert);
    buttons->addWidget(m_large);
    buttons->addStretch(1);
    buttons->addWidget(m_reveal);
    layout->addLayout(buttons);

    connect(m_insert, &QPushButton::clicked, this, &MediaDuvadid::insertRequested);
    connect(m_large, &QPushButton::clicked, this, &MediaDuvadid::largePreviewRequested);
    connect(m_reveal, &QPushButton::clicked, this, [this] { Workspace::shared().revealFiles({m_item.url}); });
    m_insert->setFocus();
}

// Centres the popover on the rectangle, 4 px below it: with a centre at x = 500 and a width of 400
// the left edge is at 300.
void MediaDuvadid::popUp(const QRect &anchor)
{
    // The size has to be settled first, since width() and height() go into each step below.
    adjustSize();
    QPoint at(anchor.center().x() - width() / 2, anchor.bottom() + 4);
    // A centre that lies on no screen gives null, and the position is then used uncorrected.
    if (const QScreen *screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect area = screen->availableGeometry();
        // Under the tile when there is room, else above it.
        if (at.y() + height() > area.bottom())
            at.setY(anchor.top() - 4 - height());
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow, when the popover is wider than the screen. On a screen from 0 to 1919 a
        // popover 400 wide starts at 1519 at most.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        // When there is too little room above as well, the top edge stays on the screen and the
        // bottom may run over.
        at.setY(std::max(at.y(), area.top()));
    }
    move(at);
    show();
    m_insert->setFocus();
}

// Handles Return and Enter when no focused button has taken them. Other keys go to the base class,
// which closes a popup on Escape.
void MediaDuvadid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit insertRequested();
        return;
    }
    QFrame::keyPressEvent(event);
}

// A close() from code leads here just like a click elsewhere, so a slot cannot tell the two apart.
void MediaDuvadid::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit dismissed();
}

} // namespace Ravelsund
