/*
 * Pages through a list of files in a modeless dialog. The list is fixed at construction and
 * m_current is the only state that moves; step() changes it, from code or from the arrow keys, and
 * showCurrent() brings thumbnail, name, title and open button in line with it.
 */
#include "Media/MediaLargePreview.h"

#include "Platform/SemanticColor.h"
#include "Platform/Workspace.h"
#include "Media/MediaThumbnail.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ravelsund {

// Judges by the extension in lower case and does not read the file, so "A.JPG" counts and a name
// without an extension does not.
bool MediaLargePreview::hasPicture(const QString &file)
{
    static const QStringList pictures{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("tif"),
                                      QStringLiteral("tiff"), QStringLiteral("bmp"),  QStringLiteral("heic"),
                                      QStringLiteral("heif"), QStringLiteral("svg"),  QStringLiteral("pdf"),
                                      QStringLiteral("avif")};
    return pictures.contains(QFileInfo(file).suffix().toLower());
}

// The list must hold at least one file: the clamp needs an upper bound of 0 or more, and
// showCurrent() reads an element at once. m_files is declared before m_current, so its size is
// already known here.
MediaLargePreview::MediaLargePreview(QStringList files, int current, QWidget *parent)
    : QDialog(parent), m_files(std::move(files)), m_current(std::clamp(current, 0, int(m_files.size()) - 1))
{
    setObjectName(QStringLiteral("mediaLargePreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(960, 760);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(8);
    m_thumbnail = new MediaThumbnail(QSize(1200, 900), true, this);
    m_thumbnail->setMinimumSize(320, 240);
    layout->addWidget(m_thumbnail, 1);
    auto *row = new QHBoxLayout;
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("largePreviewName"));
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *hint = new QLabel(tr("← → blättert"), this);
    QPalette secondary = hint->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, secondary));
    hint->setPalette(secondary);
    m_open = new QPushButton(tr("Öffnen"), this);
    // Buttons in a dialog are auto-default otherwise, and Return would then open the file.
    m_open->setAutoDefault(false);
    row->addWidget(m_name, 1);
    row->addWidget(hint);
    row->addWidget(m_open);
    layout->addLayout(row);
    connect(m_open, &QPushButton::clicked, this, [this] { Workspace::shared().openFile(currentFile()); });
    hint->setVisible(m_files.size() > 1);
    showCurrent();
}

void MediaLargePreview::step(int by)
{
    if (m_files.isEmpty())
        return;
    // Stepping stops at both ends and does not wrap: with three files, a step of 1 from index 2
    // stays at 2.
    m_current = std::clamp(m_current + by, 0, int(m_files.size()) - 1);
    showCurrent();
}

void MediaLargePreview::showCurrent()
{
    const QString &file = currentFile();
    m_thumbnail->setFile(file);
    m_name->setText(QFileInfo(file).fileName());
    setWindowTitle(tr("Großansicht – %1").arg(QFileInfo(file).fileName()));
    // A picture is already seen in full here, so the button is offered for other files only.
    m_open->setVisible(!hasPicture(file));
}

void MediaLargePreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        step(event->key() == Qt::Key_Left ? -1 : 1);
        return;
    }
    // Escape is among the keys passed on, and QDialog closes on it.
    QDialog::keyPressEvent(event);
}

} // namespace Ravelsund
