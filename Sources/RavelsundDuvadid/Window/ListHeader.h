#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace Ravelsund {

// The head of the entry list and of the project file list: the title over
// a count, and a group of icon buttons at the trailing edge.
class ListHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ListHeader(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setCount(const QString &count);
    QString title() const;
    QString count() const;
    // Adds an icon-only button with an accessible name and help text.
    QToolButton *addButton(const QString &symbol, const QString &name, const QString &help);
    // Room below the title row for further rows (hints, the search field).
    QVBoxLayout *below() const { return m_below; }

private:
    QLabel *m_title;
    QLabel *m_count;
    QWidget *m_group;
    QHBoxLayout *m_buttons;
    QVBoxLayout *m_below;
};

} // namespace Ravelsund
