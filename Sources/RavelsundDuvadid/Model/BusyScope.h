#pragma once

#include <QPointer>

namespace Ravelsund {

class SiteModel;

// The window is busy with a Git operation (opening a Git site, cloning,
// publishing, synchronising) for as long as a scope lives: the operation
// holds one from its start, and the window is free again on every way out,
// a return, an error or a cancelled coroutine alike. Scopes may overlap; the
// window stays busy until the last one ends. A scope that outlives its
// window's model does nothing.
class BusyScope
{
public:
    explicit BusyScope(SiteModel &model);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    QPointer<SiteModel> m_model;
};

} // namespace Ravelsund
