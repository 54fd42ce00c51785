#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace Ravelsund {

// A small card with a spinning indicator, centred over the editor column
// while an entry takes long to load; it fades in and out.
class EntryLoadingIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit EntryLoadingIndicator(QWidget *over);

    // Fades the card in or out.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    bool m_shown = false;
    QGraphicsOpacityEffect *m_opacity;
    QVariantAnimation *m_fade;
};

} // namespace Ravelsund
