#pragma once

#include <QMainWindow>

namespace Ravelsund {

// One main window of the application; each shows one site.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    static constexpr QSize defaultSize{1280, 800};
    static constexpr QSize minimumWindowSize{900, 460};
};

} // namespace Ravelsund
