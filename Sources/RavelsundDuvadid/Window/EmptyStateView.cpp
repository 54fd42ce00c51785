#include "Window/EmptyStateView.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Foundation/ResourceBundle.h"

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
}

} // namespace Ravelsund
