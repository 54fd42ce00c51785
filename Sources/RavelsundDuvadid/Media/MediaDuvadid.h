#pragma once

#include "Model/Media/MediaItem.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace Ravelsund {

class MediaThumbnail;

// The preview popover of a tile of the media strip: a larger thumbnail, the
// file's name, pixel size and file size, where a public file comes from and
// whether the entry uses it, and the buttons to insert it (Return), show it
// large and show it in the file manager.
class MediaDuvadid : public QFrame
{
    Q_OBJECT

public:
    MediaDuvadid(const MediaItem &item, bool isUsed, QWidget *parent = nullptr);

    // "1920 × 1080 px · 1,2 MB": the pixel size when the file is a picture,
    // the file size when it can be read, joined by " · ".
    static QString details(const QString &file);

    const MediaItem &item() const { return m_item; }
    QPushButton *insertButton() const { return m_insert; }
    QPushButton *largePreviewButton() const { return m_large; }
    QPushButton *revealButton() const { return m_reveal; }
    MediaThumbnail *thumbnail() const { return m_thumbnail; }
    QLabel *usedLabel() const { return m_used; }
    QLabel *originLabel() const { return m_origin; }

    // Shows the popover below the rectangle (global coordinates).
    void popUp(const QRect &anchor);

signals:
    void insertRequested();
    void largePreviewRequested();
    // Closed by the user or the system (a click elsewhere, Escape).
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    MediaItem m_item;
    MediaThumbnail *m_thumbnail;
    QLabel *m_origin = nullptr;
    QLabel *m_used;
    QPushButton *m_insert;
    QPushButton *m_large;
    QPushButton *m_reveal;
};

} // namespace Ravelsund
