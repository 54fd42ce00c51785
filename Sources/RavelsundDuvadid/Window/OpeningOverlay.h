#pragma once

#include "Model/Opening/OpeningInfo.h"

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;
class QVariantAnimation;

namespace Ravelsund {

// Lies over the whole window while a site opens. It takes every click and
// key from the first moment; after 0.2 s it dims the window and shows a
// card with the site's name, the current step and "Abbrechen" (Escape).
class OpeningOverlay : public QWidget
{
    Q_OBJECT
public:
    OpeningOverlay(QWidget *parent, std::function<void()> cancel);

    // Shows the overlay for an opening, or hides it when none runs.
    void setInfo(const std::optional<OpeningInfo> &info);
    bool isCardVisible() const;
    QString stepText() const;

    static constexpr int delayMs = 200;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reveal();

    std::function<void()> m_cancel;
    QWidget *m_card;
    QLabel *m_title;
    QLabel *m_step;
    QTimer *m_delay;
    QVariantAnimation *m_fade;
    qreal m_dim = 0; // 0 … 1 of the full dim
};

} // namespace Ravelsund
