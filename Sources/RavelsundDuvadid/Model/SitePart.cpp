/*
 * Both overloads wrap the task in the part's own counter and hand the wrapped task to the model.
 */
#include "Model/SitePart.h"

#include "Model/SiteModel.h"

namespace Ravelsund {

void SitePart::launch(QCoro::Task<> task)
{
    m_model.launch(m_launched.counted(std::move(task)));
}

void SitePart::launch(const QObject *guard, QCoro::Task<> task)
{
    m_model.launch(guard, m_launched.counted(std::move(task)));
}

} // namespace Ravelsund
