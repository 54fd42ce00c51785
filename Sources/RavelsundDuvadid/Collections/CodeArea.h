#pragma once

#include <QFrame>

class QPlainTextEdit;

namespace Ravelsund {

// Text that will be written, shown as code: small monospaced type on a
// rounded, lightly filled rectangle with 8 px padding, scrolling vertically,
// selectable but not editable.
class CodeArea : public QFrame
{
    Q_OBJECT
public:
    explicit CodeArea(int height, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPlainTextEdit *m_text;
};

} // namespace Ravelsund
