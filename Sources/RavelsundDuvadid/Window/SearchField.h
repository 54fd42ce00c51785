#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace Ravelsund {

// The search field of the entry list: a magnifier, the text field, and while
// there is text the number of hits and a button that clears it. Escape
// clears a field with text and is passed on by an empty one.
class SearchField : public QWidget
{
    Q_OBJECT
public:
    explicit SearchField(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setHits(qsizetype hits);
    QLineEdit *edit() const { return m_edit; }
    QLabel *hitLabel() const { return m_hits; }
    QToolButton *clearButton() const { return m_clear; }

signals:
    void textChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showTrailing();

    QLabel *m_symbol;
    QLineEdit *m_edit;
    QLabel *m_hits;
    QToolButton *m_clear;
};

} // namespace Ravelsund
