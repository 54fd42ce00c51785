#include "Model/OpenModels.h"

#include "Model/SiteModel.h"

#include <algorithm>

namespace Ravelsund::OpenModels {

namespace {

// GUI thread only, like the models themselves.
std::vector<QPointer<SiteModel>> &registry()
{
    static std::vector<QPointer<SiteModel>> models;
    return models;
}

} // namespace

void add(SiteModel *model)
{
    // Moves the model to the end and drops the entries of models gone.
    remove(model);
    registry().emplace_back(model);
}

void remove(SiteModel *model)
{
    auto &models = registry();
    models.erase(std::remove_if(models.begin(), models.end(),
                                [model](const QPointer<SiteModel> &m) { return m.isNull() || m.data() == model; }),
                 models.end());
}

std::vector<SiteModel *> all()
{
    std::vector<SiteModel *> result;
    for (const QPointer<SiteModel> &model : registry()) {
        if (model)
            result.push_back(model.data());
    }
    return result;
}

} // namespace Ravelsund::OpenModels
