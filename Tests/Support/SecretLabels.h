#pragma once

#include <QStringList>

namespace Ravelsund::Testing {

// The labels of the Secret Service's items for a service and account, read
// straight from the service (not through the application's keychain).
QStringList secretLabels(const QString &service, const QString &account);

} // namespace Ravelsund::Testing
