#pragma once

#include "ProjectModel/JSONValue.h"

#include <QString>

namespace Ravelsund {

struct SiteI18n;

// The language an entry is written in, as a language code for the spell
// checking ("de", "en-US").
namespace EntryLanguage {

// The desktop's language as a tag ("de", "en-GB"); German under the "C"
// locale.
QString desktop();

// The entry's language by the site's locale settings: a leading language
// folder of its identifier, its "lang" field, else the default locale; a
// locale's codes name it where it has any (a path may be any word,
// "english"). The fallback when the settings give none.
QString of(const SiteI18n &i18n, const QString &id, const JSONValue::Object &data, const QString &fallback);

} // namespace EntryLanguage

} // namespace Ravelsund
