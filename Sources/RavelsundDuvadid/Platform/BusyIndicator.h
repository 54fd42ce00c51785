#pragma once

#include <QWidget>

class QTimer;

namespace Ravelsund {

// A spinning indicator of work whose length is unknown, drawn in the
// palette's text colour: small in toolbars, large on cards.
class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(int diameter, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QTimer *m_timer;
};

} // namespace Ravelsund
