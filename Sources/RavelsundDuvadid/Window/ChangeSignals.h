#pragma once

#include "Model/SiteModel.h"

namespace Ravelsund {

// Calls `react` whenever what decides the model's unsaved changes may have
// changed: the draft, the body or the project file text, or what was last
// loaded of them.
template <class Receiver, class React> void onChangesMayDiffer(SiteModel *model, Receiver *receiver, React react)
{
    for (auto signal : {&SiteModel::draftChanged, &SiteModel::bodyChanged, &SiteModel::fileTextChanged,
                        &SiteModel::loadedDataChanged, &SiteModel::loadedBodyChanged,
                        &SiteModel::loadedFileTextChanged, &SiteModel::selectedEntryChanged,
                        &SiteModel::selectedFileChanged})
        QObject::connect(model, signal, receiver, react);
}

} // namespace Ravelsund
