#pragma once

#include <QString>
#include <QUrl>

namespace Ravelsund {

// The addresses of the GitHub service and the application's OAuth App, as
// settings (QSettings) whose defaults are the public service's. A base
// address always ends in "/", so request paths resolve below it.
namespace HostingSettings {

// "github.webBase": web pages, clone addresses and the OAuth endpoints.
QUrl gitHubWebBase();
// "github.apiBase": the REST API.
QUrl gitHubAPIBase();
// The host name of the web base, lower-cased ("github.com").
QString gitHubHost();
// "github.noreplyDomain": the domain of GitHub's no-reply commit addresses.
QString gitHubNoreplyDomain();
// "github.clientID": the OAuth App's client identifier; its default is the
// build setting RAVELSUND_GITHUB_CLIENT_ID. No client secret exists: the
// device flow needs none.
QString gitHubClientID();

// `base` with a final "/" added to its path when it has none.
QUrl withTrailingSlash(QUrl base);

} // namespace HostingSettings
} // namespace Ravelsund
