#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QScrollArea;

namespace Ravelsund {

class IssueList;

// The messages about an entry's text (links, references, images, the
// validation of the body) under the text: errors first, then warnings, in a
// strip that grows with them up to five lines and scrolls beyond.
class BodyWarnings : public QWidget
{
    Q_OBJECT

public:
    struct Message
    {
        QString text;
        bool isWarning = false;
        friend bool operator==(const Message &, const Message &) = default;
    };

    explicit BodyWarnings(QWidget *parent = nullptr);

    void setMessages(std::vector<Message> messages);
    const std::vector<Message> &messages() const { return m_messages; }
    bool hasErrors() const;

    // The most the strip is high for n messages: 18 per line and 14 of
    // padding, at most 96.
    static int maximumHeightFor(int count);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<Message> m_messages;
    QScrollArea *m_scroll;
    IssueList *m_errors;
    IssueList *m_warnings;
};

} // namespace Ravelsund
