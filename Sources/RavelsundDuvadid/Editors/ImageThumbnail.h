#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace Ravelsund {

// A small preview of the image an image field names. The image is decoded on
// a worker thread; until the attempt for the current file has finished a
// grey placeholder shows, and a result that arrives for a file the
// thumbnail no longer shows is dropped. A file that cannot be decoded leaves
// an empty 1 × 1 area.
class ImageThumbnail : public QWidget
{
    Q_OBJECT

public:
    explicit ImageThumbnail(QWidget *parent = nullptr);

    // The image file (absolute path) and the field's value as written.
    void setFile(const QString &path, const QString &label);
    const QString &file() const { return m_file; }
    // The file whose decoding has finished, and whether it gave an image.
    const std::optional<QString> &loadedFile() const { return m_loadedFile; }
    bool showsImage() const { return m_loadedFile == m_file && !m_image.isNull(); }

    // The image, upright, its larger side at most maxSide pixels; nothing
    // when the file cannot be read or decoded. Callable from any thread.
    static std::optional<QImage> thumbnail(const QString &path, int maxSide);
    // The larger side of thumbnails: 240 pixels, or the smaller limit of
    // imported images when one is set.
    static int maxSide();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The attempt for the current file has finished.
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply(const QString &path, const std::optional<QImage> &image);

    QString m_file;
    QString m_label;
    std::optional<QString> m_loadedFile;
    QImage m_image;
};

} // namespace Ravelsund
