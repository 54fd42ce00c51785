/*
 * A ticket drawn at construction marks each later call to the model; the pointer turns null with
 * the model, and then nothing is sent.
 */
#include "Model/RunningStatus.h"

#include "Model/SiteModel.h"

namespace Ravelsund {

RunningStatus::RunningStatus(SiteModel &model, QString doing)
    : m_model(&model), m_ticket(model.beginStatus())
{
    model.setRunningStatus(m_ticket, std::move(doing));
}

RunningStatus::~RunningStatus()
{
    if (m_model)
        m_model->endRunningStatus(m_ticket);
}

void RunningStatus::report(QString text) const
{
    if (m_model)
        m_model->setStatus(std::move(text), m_ticket);
}

} // namespace Ravelsund
