#pragma once

#include "Foundation/Error.h"

#include <QCoreApplication>

namespace Ravelsund {

// A cancelled opening noticed at one of its checks.
class OpeningCancelled : public Error
{
public:
    OpeningCancelled() : Error(QCoreApplication::translate("Ravelsund::SiteModel", "Öffnen abgebrochen.")) {}
};

} // namespace Ravelsund
