#pragma once

#include <QPointer>

#include <vector>

namespace Ravelsund {

class SiteModel;

// The models of all open windows, held weakly, in the order they were last
// registered (a window registers its model again when it appears).
namespace OpenModels {

void add(SiteModel *model);
void remove(SiteModel *model);
std::vector<SiteModel *> all();

} // namespace OpenModels

} // namespace Ravelsund
