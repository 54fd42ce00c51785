#pragma once

#include "Platform/AlertRequest.h"

#include <QCoroTask>

class QWidget;

namespace Ravelsund {

// Shows a window's alerts and confirmations and hands back the user's
// choice. The desktop presenter opens a window-modal message box (never a
// nested event loop); tests install one that answers by itself.
class DialogPresenter
{
public:
    virtual ~DialogPresenter() = default;

    // The index of the chosen button of `request`, or -1 when dismissed.
    virtual QCoro::Task<int> present(QWidget *window, AlertRequest request) = 0;

    // The process's presenter: the desktop's unless a test installed another.
    static DialogPresenter &shared();
    static void setShared(DialogPresenter *presenter);
};

} // namespace Ravelsund
