#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class Hunspell;
class QStringDecoder;
class QStringEncoder;

namespace Ravelsund {

// Spelling through Hunspell and the system's dictionaries (de_DE, en_US, …).
// One checker per language serves every editor of the process; answers are
// remembered per word, so restyling a long text asks the dictionary only
// for new words.
class SpellChecker
{
public:
    // The shared German checker; none when the dictionary is not installed.
    static SpellChecker *german();
    // The shared checker of a language ("de", "en-GB", "en_US"): the
    // dictionary of that region when there is one, else the language's
    // usual one (de_DE, en_US, fr_FR …), else any of the language; none
    // when no dictionary of the language is installed.
    static SpellChecker *forLanguage(const QString &language);
    // The dictionary name forLanguage() takes from those installed in the
    // given folders ("en_US"), or an empty text.
    static QString dictionaryName(const QString &language, const QStringList &folders);
    // Where the system keeps its dictionaries.
    static QStringList dictionaryFolders();
    // A checker for the dictionary files (.aff and .dic); none when they
    // cannot be read.
    static std::unique_ptr<SpellChecker> load(const QString &affixPath, const QString &dictionaryPath);
    ~SpellChecker();

    bool isCorrect(const QString &word);
    // Up to `limit` replacements, the likeliest first.
    QStringList suggestions(const QString &word, int limit = 6);

private:
    SpellChecker() = default;
    std::string encode(const QString &word) const;
    QString decode(const std::string &word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    bool m_utf8 = true;
    QHash<QString, bool> m_known;
};

} // namespace Ravelsund
