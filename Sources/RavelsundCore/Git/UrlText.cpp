/*
 * Strict parsing in which failure yields one uniform empty value.
 */
#include "Git/UrlText.h"

#include <QUrl>

namespace Ravelsund::UrlText {

QUrl parse(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

} // namespace Ravelsund::UrlText
