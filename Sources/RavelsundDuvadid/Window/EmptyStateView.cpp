#include "Window/EmptyStateView.h"

#include "Platform/BusyIndicator.h"
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Foundation/ResourceBundle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

// The picture of the empty window, read once per process; none when the
// bundle has no "galaxie.png".
const QPixmap &galaxyImage()
{
    static const QPixmap picture = [] {
        const QString bundle = ResourceBundle::locate(QStringLiteral("Ravelsund_RavelsundDuvadid.bundle"));
        return bundle.isEmpty() ? QPixmap() : QPixmap(bundle + QStringLiteral("/galaxie.png"));
    }();
    return picture;
}

} // namespace

EmptyStateView::EmptyStateView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(0);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("emptyStatePicture"));
    picture->setAlignment(Qt::AlignCenter);
    const QColor secondary = SemanticColors::color(SemanticColor::secondaryText, palette());
    if (!galaxyImage().isNull()) {
        const qreal ratio = devicePixelRatioF();
        QPixmap scaled = galaxyImage().scaled(int(160 * ratio), int(160 * ratio), Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        picture->setPixmap(scaled);
        picture->setFixedSize(160, 160);
    } else {
        picture->setPixmap(SymbolIcon::icon(QStringLiteral("globe"), secondary).pixmap(56, 56));
        picture->setProperty(SymbolIcon::symbolProperty, QStringLiteral("globe"));
    }
    picture->setAccessibleName(QString());

    auto *title = new QLabel(tr("Keine Website geöffnet"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);

    auto *description = new QLabel(
        tr("Der Assistent legt eine neue Website an oder öffnet eine vorhandene und verbindet sie auf Wunsch mit "
           "Gitea oder GitHub."),
        this);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setFixedWidth(440);
    QPalette descriptionPalette = description->palette();
    descriptionPalette.setColor(QPalette::WindowText, secondary);
    description->setPalette(descriptionPalette);

    auto *openFolder = new QPushButton(tr("Ordner öffnen …"), this);
    openFolder->setObjectName(QStringLiteral("openFolderButton"));
    openFolder->setDefault(true);
    connect(openFolder, &QPushButton::clicked, this, &EmptyStateView::openFolderRequested);

    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(description, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(openFolder, 0, Qt::AlignHCenter);

    // The status of work before a site is open, as wide as the text above.
    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("emptyStateProgress"));
    m_progress->setFixedWidth(440);
    auto *row = new QHBoxLayout(m_progress);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(new BusyIndicator(16, m_progress), 0, Qt::AlignVCenter);
    m_progressLabel = new QLabel(m_progress);
    m_progressLabel->setObjectName(QStringLiteral("emptyStateProgressText"));
    m_progressLabel->setTextFormat(Qt::PlainText);
    QFont callout = m_progressLabel->font();
    callout.setPixelSize(12);
    m_progressLabel->setFont(callout);
    m_progressLabel->setPalette(descriptionPalette);
    row->addWidget(m_progressLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The row keeps its place while hidden, so nothing above it moves when
    // work starts or ends.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_progress->hide();
    layout->addSpacing(24);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
}

void EmptyStateView::setProgress(const QString &text)
{
    if (text == m_progressText)
        return;
    m_progressText = text;
    // One line: the meaning is in the first words, the rest in the tooltip.
    const int room = m_progress->width() - 16 - 8;
    m_progressLabel->setText(m_progressLabel->fontMetrics().elidedText(text, Qt::ElideRight, room));
    m_progressLabel->setToolTip(text);
    m_progress->setAccessibleName(text);
    m_progress->setVisible(!text.isEmpty());
}

QString EmptyStateView::shownProgress() const
{
    return m_progress->isHidden() ? QString() : m_progressLabel->text();
}

} // namespace Ravelsund
