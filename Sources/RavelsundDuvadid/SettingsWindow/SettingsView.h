#pragma once

#include <QWidget>

class QTabWidget;

namespace Ravelsund {

// The settings window's content: one tab per area. Every control writes its
// setting at once; there is nothing to confirm.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsView(QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    static constexpr int fixedWidth = 520;

private:
    QTabWidget *m_tabs;
};

} // namespace Ravelsund
