#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class Hunspell;
class QStringDecoder;
class QStringEncoder;

namespace Ravelsund {

// German spelling through Hunspell and the system's de_DE dictionary. One
// checker serves every editor of the process; answers are remembered per
// word, so restyling a long text asks the dictionary only for new words.
class SpellChecker
{
public:
    // The shared German checker; none when the dictionary is not installed.
    static SpellChecker *german();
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
