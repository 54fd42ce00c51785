#pragma once

#include <QAbstractButton>

class QLabel;

namespace Ravelsund {

// One line of the publish problems sheet: a plain button that shows where
// (bold) over what (secondary colour).
class PublishProblemRow : public QAbstractButton
{
    Q_OBJECT

public:
    PublishProblemRow(const QString &place, const QString &message, QWidget *parent = nullptr);

    QString place() const;
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLabel *m_place;
    QLabel *m_message;
    bool m_hovered = false;
};

} // namespace Ravelsund
