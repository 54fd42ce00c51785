#pragma once

#include "Model/SiteFixture.h"
#include "Model/SiteModel.h"

#include <memory>

namespace Ravelsund::Testing {

// A copy of a fixture site (m_site) and the model that opens it (m_model).
// A test changes the copy's files first where it needs to, then opens it.
class OpenSiteFixture : public SiteFixture
{
protected:
    // Opens the copy in a new model.
    void openCopy()
    {
        m_model = makeModel();
        openSite(*m_model, m_site);
    }

    QString m_site;
    std::shared_ptr<SiteModel> m_model;
};

} // namespace Ravelsund::Testing
