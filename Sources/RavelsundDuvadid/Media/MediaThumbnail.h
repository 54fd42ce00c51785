#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

namespace Ravelsund {

// The thumbnail of one file: the file's icon, 10 px inside the frame, until
// the picture arrives from the shared thumbnail cache, then the picture,
// fitted whole or filling the frame. A picture that arrives for a file the
// view no longer shows is dropped. Delegates of the media lists draw tiles
// with paintFile(), which works the same way.
class MediaThumbnail : public QWidget
{
    Q_OBJECT

public:
    // size: the size asked for (points); fit: whole inside the frame,
    // otherwise filling it.
    MediaThumbnail(QSize size, bool fit, QWidget *parent = nullptr);

    void setFile(const QString &path);
    const QString &file() const { return m_path; }
    QSize requestedSize() const { return m_size; }
    bool fit() const { return m_fit; }
    // The picture shown, null while the icon shows.
    const QImage &image() const { return m_image; }
    // Rounded corners (clip) and a background behind a fitted picture.
    void setCornerRadius(qreal radius);
    void setBackground(const QColor &color);

    QSize sizeHint() const override { return m_size; }

    // Draws the file's thumbnail into rect, asking the cache for it when it
    // is not there yet; true when the picture (not the icon) was drawn.
    static bool paintFile(QPainter &painter, const QRectF &rect, const QString &path, QSize size, bool fit,
                          const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void request();
    void arrived(const QString &key);

    QSize m_size;
    bool m_fit;
    QString m_path;
    QString m_key;
    QImage m_image;
    qreal m_radius = 0;
    QColor m_background;
};

} // namespace Ravelsund
