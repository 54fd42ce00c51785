#pragma once

#include <QWidget>

namespace Ravelsund {

// What a window shows while no site is open: a picture, the title, what
// the application can do, and the way to open a site folder.
class EmptyStateView : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyStateView(QWidget *parent = nullptr);

signals:
    void openFolderRequested();
};

} // namespace Ravelsund
