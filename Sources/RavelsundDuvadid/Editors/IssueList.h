#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace Ravelsund {

// Validation messages under a field or above the form: errors in red with
// "Fehler: ", warnings in orange with "Hinweis: ".
class IssueList : public QWidget
{
    Q_OBJECT

public:
    IssueList(bool isWarning, QWidget *parent = nullptr);

    // Shows the messages, reusing the lines already there; hidden when empty.
    void setMessages(const QStringList &messages);
    const QStringList &messages() const { return m_messages; }
    bool isWarning() const { return m_isWarning; }

private:
    bool m_isWarning;
    QStringList m_messages;
    QVBoxLayout *m_layout;
};

} // namespace Ravelsund
