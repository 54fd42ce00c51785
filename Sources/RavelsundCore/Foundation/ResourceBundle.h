#pragma once

#include <QString>

namespace Ravelsund::ResourceBundle {

// The folder of a resource bundle ("Ravelsund_RavelsundCore.bundle", …):
// beside the running executable first, else in the build tree. Empty when
// neither exists.
QString locate(const QString &bundleName);

} // namespace Ravelsund::ResourceBundle
