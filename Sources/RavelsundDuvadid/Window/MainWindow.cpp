#include "Window/MainWindow.h"

#include <QLabel>

namespace Ravelsund {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(tr("Ravelsund CMS (Beta)"));
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);

    auto *placeholder = new QLabel(tr("Keine Website geöffnet"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setEnabled(false);
    setCentralWidget(placeholder);
}

} // namespace Ravelsund
