#pragma once

#include <QByteArray>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <memory>

class QSvgRenderer;

namespace Ravelsund {

// The live picture of SVG source beside its text: redrawn 0.25 s after the
// source stops changing. While the source does not render, the last picture
// that did stays visible, dimmed, under an orange note.
class SVGDuvadid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int renderDelayMs = 250;

    explicit SVGDuvadid(QWidget *parent = nullptr);
    ~SVGDuvadid() override;

    // A new source; rendered after the pause (each change restarts it).
    void setSource(const QString &source);
    // Forgets the picture (another file): no picture, valid.
    void reset();

    bool isValid() const { return m_isValid; }
    bool hasImage() const { return bool(m_image); }
    QSize imageSize() const { return m_imageSize; }
    // The text of the status chip: the picture's size, the note, or nothing.
    QString chipText() const;
    bool renderPending() const { return m_timer.isActive(); }
    // Renders the pending source now (the pause is over).
    void renderNow();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray m_source;
    std::unique_ptr<QSvgRenderer> m_image;
    QSize m_imageSize;
    bool m_isValid = true;
    QTimer m_timer;
};

} // namespace Ravelsund
