#pragma once

#include "Layer/Query.h"
#include "SyntaxLanguage.h"

#include <memory>

namespace Ravelsund {

// What the layers need of one language: its grammar, its name and its
// compiled highlight and injection queries. Immutable once loaded, so one
// configuration is shared by every layer of every thread.
struct LanguageConfiguration
{
    SyntaxLanguage language;
    const TSLanguage *grammar = nullptr;
    QString name;
    std::unique_ptr<Query> highlights;
    std::unique_ptr<Query> injections;

    // Reads "highlights.scm" and "injections.scm" from the language's folder
    // (named by its raw value) inside queriesFolder; a missing file is
    // skipped. Throws SyntaxError when the folder "Queries" is missing or a
    // file does not compile.
    static std::shared_ptr<const LanguageConfiguration> load(SyntaxLanguage language, const QString &queriesFolder);
};

} // namespace Ravelsund
