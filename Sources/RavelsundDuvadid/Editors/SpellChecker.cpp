#include "Editors/SpellChecker.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <hunspell.hxx>

namespace Ravelsund {

SpellChecker::~SpellChecker() = default;

SpellChecker *SpellChecker::german()
{
    static const std::unique_ptr<SpellChecker> checker = [] {
        for (const QString &folder : {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell")}) {
            if (auto loaded = load(folder + QStringLiteral("/de_DE.aff"), folder + QStringLiteral("/de_DE.dic")))
                return loaded;
        }
        return std::unique_ptr<SpellChecker>();
    }();
    return checker.get();
}

std::unique_ptr<SpellChecker> SpellChecker::load(const QString &affixPath, const QString &dictionaryPath)
{
    if (!QFile::exists(affixPath) || !QFile::exists(dictionaryPath))
        return nullptr;
    std::unique_ptr<SpellChecker> checker(new SpellChecker);
    checker->m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(affixPath).constData(),
                                                     QFile::encodeName(dictionaryPath).constData());
    const QString encoding = QString::fromStdString(checker->m_hunspell->get_dict_encoding()).toUpper();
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
    m_known.insert(word, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString &word, int limit)
{
    QStringList result;
    for (const std::string &suggestion : m_hunspell->suggest(encode(word))) {
        if (result.size() >= limit)
            break;
        result.append(decode(suggestion));
    }
    return result;
}

} // namespace Ravelsund
