/*
 * Hands out the installed presenter or, while none is set, one shared message box presenter.
 */
#include "Platform/DialogPresenter.h"

#include "Platform/MessageBoxPresenter.h"

namespace Ravelsund {

namespace {

DialogPresenter *installed = nullptr;

} // namespace

DialogPresenter &DialogPresenter::shared()
{
    static MessageBoxPresenter desktop;
    return installed ? *installed : desktop;
}

void DialogPresenter::setShared(DialogPresenter *presenter)
{
    // Not owned, so it must outlive its use; nullptr brings the desktop presenter back.
    installed = presenter;
}

} // namespace Ravelsund
