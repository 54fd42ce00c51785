/*
 * Maps a language code to an installed dictionary, loads it through Hunspell and answers questions
 * about single words. forLanguage() asks dictionaryName() for a name, then tries load() in each
 * system folder until one succeeds. The checkers live in a static map for the whole process, so
 * callers get plain pointers they must not delete. Words pass through encode() on the way to
 * Hunspell and suggestions through decode() on the way back, both following the encoding the
 * dictionary declares.
 */
#include "Editors/SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <hunspell.hxx>

#include <map>

namespace Ravelsund {

// Defined here because the unique_ptr member needs the complete Hunspell type, which the header
// only declares.
SpellChecker::~SpellChecker() = default;

SpellChecker *SpellChecker::german()
{
    return forLanguage(QStringLiteral("de"));
}

QStringList SpellChecker::dictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell")};
}

// Tries three steps in order. "en-GB" becomes the parts "en" and "GB" and looks for en_GB, then
// for en_US from the table, then for the first installed name that starts with "en_".
QString SpellChecker::dictionaryName(const QString &language, const QStringList &folders)
{
    QString code = language.trimmed();
    code.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList parts = code.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    const QString primary = parts.first().toLower();
    QStringList installed;
    for (const QString &folder : folders) {
        for (const QString &file : QDir(folder).entryList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name)) {
            const QString name = file.chopped(4);
            // Hunspell needs both files, so a .dic without its .aff does not count. A name present
            // in both folders is listed once.
            if (QFile::exists(folder + QLatin1Char('/') + name + QStringLiteral(".aff")) && !installed.contains(name))
                installed << name;
        }
    }
    // Returns the name as it is installed, not as asked: "en_gb" finds "en_GB", and the file paths
    // built from it later need that exact case.
    const auto find = [&](const QString &wanted) {
        for (const QString &name : installed)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                return name;
        return QString();
    };
    // The region named, then the language's usual dictionary, then any of it.
    if (parts.size() > 1)
        if (QString name = find(primary + QLatin1Char('_') + parts[1]); !name.isEmpty())
            return name;
    static const QHash<QString, QString> usual{{QStringLiteral("de"), QStringLiteral("de_DE")},
                                               {QStringLiteral("en"), QStringLiteral("en_US")},
                                               {QStringLiteral("fr"), QStringLiteral("fr_FR")},
                                               {QStringLiteral("it"), QStringLiteral("it_IT")},
                                               {QStringLiteral("es"), QStringLiteral("es_ES")},
                                               {QStringLiteral("nl"), QStringLiteral("nl_NL")},
                                               {QStringLiteral("pt"), QStringLiteral("pt_PT")}};
    // A language outside the table is tried with its own code as region: "pl" gives pl_PL. Where
    // that guess fails, as "sv_SV" does for Swedish, the loop below can still find sv_SE.
    if (const QString name = find(usual.value(primary, primary + QLatin1Char('_') + primary.toUpper())); !name.isEmpty())
        return name;
    for (const QString &name : installed) {
        // The underscore keeps a short code from matching a longer one that merely begins with the
        // same letters.
        if (name.compare(primary, Qt::CaseInsensitive) == 0 ||
            name.startsWith(primary + QLatin1Char('_'), Qt::CaseInsensitive))
            return name;
    }
    return {};
}

SpellChecker *SpellChecker::forLanguage(const QString &language)
{
    // Loaded once per dictionary and kept for the process.
    static std::map<QString, std::unique_ptr<SpellChecker>> loaded;
    static QHash<QString, QString> names; // by language as asked
    const QStringList folders = dictionaryFolders();
    auto known = names.constFind(language);
    // An empty result is remembered too, so a language without a dictionary does not scan the
    // folders on each call.
    if (known == names.constEnd())
        known = names.insert(language, dictionaryName(language, folders));
    const QString name = *known;
    if (name.isEmpty())
        return nullptr;
    // Keyed by dictionary, not by language: "de" and "de-DE" can both lead to de_DE and then share
    // one checker and its remembered words.
    if (const auto it = loaded.find(name); it != loaded.end())
        return it->second.get();
    std::unique_ptr<SpellChecker> checker;
    for (const QString &folder : folders) {
        checker = load(folder + QLatin1Char('/') + name + QStringLiteral(".aff"),
                       folder + QLatin1Char('/') + name + QStringLiteral(".dic"));
        if (checker)
            break;
    }
    // Taken before the move empties checker. A null is stored as well, so a failed load is not
    // tried again.
    SpellChecker *result = checker.get();
    loaded.emplace(name, std::move(checker));
    return result;
}

std::unique_ptr<SpellChecker> SpellChecker::load(const QString &affixPath, const QString &dictionaryPath)
{
    if (!QFile::exists(affixPath) || !QFile::exists(dictionaryPath))
        return nullptr;
    std::unique_ptr<SpellChecker> checker(new SpellChecker);
    // The encoded paths are temporaries that live until the end of this statement, long enough for
    // the constructor to read them.
    checker->m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(affixPath).constData(),
                                                     QFile::encodeName(dictionaryPath).constData());
    const QString encoding = QString::fromStdString(checker->m_hunspell->get_dict_encoding()).toUpper();
    // With any other encoding name, encode() and decode() use Latin-1.
    checker->m_utf8 = encoding == QLatin1String("UTF-8") || encoding == QLatin1String("UTF8");
    return checker;
}

std::string SpellChecker::encode(const QString &word) const
{
    return m_utf8 ? word.toStdString() : word.toLatin1().toStdString();
}

QString SpellChecker::decode(const std::string &word) const
{
    return m_utf8 ? QString::fromStdString(word) : QString::fromLatin1(word.data(), qsizetype(word.size()));
}

bool SpellChecker::isCorrect(const QString &word)
{
    if (const auto known = m_known.constFind(word); known != m_known.constEnd())
        return *known;
    // The apostrophe of "geht’s" as the dictionary writes it.
    QString asWritten = word;
    asWritten.replace(QChar(0x2019), QLatin1Char('\''));
    const bool correct = m_hunspell->spell(encode(asWritten));
    // Stored under the word as passed, before the apostrophe was replaced, because the lookup
    // above uses that form.
    m_known.insert(word, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString &word, int limit)
{
    QStringList result;
    // Hunspell computes its whole list first; the limit only cuts what is returned. Unlike
    // isCorrect(), nothing is remembered here.
    for (const std::string &suggestion : m_hunspell->suggest(encode(word))) {
        if (result.size() >= limit)
            break;
        result.append(decode(suggestion));
    }
    return result;
}

} // namespace Ravelsund
