#include "Model/BusyScope.h"

#include "Model/SiteModel.h"

namespace Ravelsund {

BusyScope::BusyScope(SiteModel &model)
    : m_model(&model)
{
    if (model.m_busyScopes++ == 0)
        emit model.isBusyChanged();
}

BusyScope::~BusyScope()
{
    if (m_model && --m_model->m_busyScopes == 0)
        emit m_model->isBusyChanged();
}

} // namespace Ravelsund
