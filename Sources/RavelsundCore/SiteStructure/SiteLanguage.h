#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace Ravelsund::SiteLanguage {

// The language a site is written in when it names no languages of its own
// (no i18n block): what its pages declare in <html lang> and what its
// configuration modules give as the site's language.

// A language tag as sites write it ("en", "en-US", "de_CH"): two or three
// letters, then subtags of letters and digits.
bool isTag(QStringView text);

// What the <html> element of an Astro or HTML file says about its language:
// the tag it names (a literal value, or the first tag quoted inside an
// expression such as {SITE.lang ?? "en"}), else the name an expression reads
// ("lang" for {SITE.lang} or {lang}). Nothing when the file has no <html>
// element with a lang attribute.
struct HtmlLang
{
    std::optional<QString> tag;
    QString name;

    friend bool operator==(const HtmlLang &, const HtmlLang &) = default;
};
std::optional<HtmlLang> htmlLang(QStringView text);

// The first tag the text assigns to one of the names, in the order of names
// ("lang: 'en'", "lang = \"en\"", "\"lang\": \"en\"", a default in
// destructuring "{ lang = 'en' }").
std::optional<QString> assigned(QStringView text, const QStringList &names);

// The site's language: the <html lang> of its layouts (then of its
// components and pages), followed to a value where it reads one (in the
// same file, then in the site's configuration modules), else the language
// its configuration modules name. Nothing when the site says none. Reads
// only inside the site; runs on any thread.
std::optional<QString> find(const QString &siteRoot);

// The configuration modules looked at, as site paths.
const QStringList &configurationFiles();

} // namespace Ravelsund::SiteLanguage
