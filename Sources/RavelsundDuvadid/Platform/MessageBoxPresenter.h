#pragma once

#include "Platform/DialogPresenter.h"

namespace Ravelsund {

// The desktop's presenter: a QMessageBox, window-modal over the given
// window (application-modal without one), opened with open() and awaited.
class MessageBoxPresenter final : public DialogPresenter
{
public:
    QCoro::Task<int> present(QWidget *window, AlertRequest request) override;
};

} // namespace Ravelsund
