#pragma once

#include <QPlainTextEdit>

namespace Ravelsund {

// A plain text field that grows with its text from one to six lines and
// scrolls beyond that. Tab moves the focus on instead of typing a tab.
class GrowingTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit GrowingTextEdit(QWidget *parent = nullptr);

    // How many lines the field grows to before it scrolls (six unless set).
    void setMaximumLines(int lines);
    // How many lines the field shows at least (one unless set).
    void setMinimumLines(int lines);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int heightForLines() const;
    void updateHeight();

    int m_maximumLines = 6;
    int m_minimumLines = 1;
};

} // namespace Ravelsund
