#pragma once

#include "Assistant/AskChoice.h"
#include "Assistant/AskRequest.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace Ravelsund {

// The assistant's question before it may do something: what it wants to do,
// the exact detail, why it asks, and the answers.
class PermissionBox : public QWidget
{
    Q_OBJECT
public:
    explicit PermissionBox(QWidget *parent = nullptr);

    void setRequest(const AskRequest &request);
    // The title for the kind of request ("execute", "edit", …).
    static QString askTitle(const QString &kind);

    QPushButton *allowButton() const { return m_allow; }
    QPushButton *alwaysButton() const { return m_always; }
    QPushButton *rejectButton() const { return m_reject; }
    QString title() const;

signals:
    void answered(AskChoice choice);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_detail;
    QLabel *m_reason;
    QPushButton *m_allow;
    QPushButton *m_always;
    QPushButton *m_reject;
    QLabel *m_covers;
};

} // namespace Ravelsund
