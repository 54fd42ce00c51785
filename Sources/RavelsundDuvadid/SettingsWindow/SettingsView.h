#pragma once

#include <QWidget>

class QButtonGroup;
class QStackedWidget;
class QToolButton;

namespace Ravelsund {

// The settings window's content: a row of areas (symbol over title) and the
// chosen area's form. Every control writes its setting at once; there is
// nothing to confirm. The window's height follows the chosen area.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsView(QWidget *parent = nullptr);

    int count() const;
    QString title(int index) const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QWidget *page(int index) const;
    static constexpr int fixedWidth = 520;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void add(QWidget *page, const QString &symbol, const QString &title);
    void fitHeight();

    QButtonGroup *m_group;
    QWidget *m_bar;
    QStackedWidget *m_pages;
};

} // namespace Ravelsund
