#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Ravelsund {

// The command line of "ravelsund [Ordner]": a site folder to open, or
// --help and --version, which print their text and end the program before
// any window opens.
struct CommandLine
{
    // The site folder to open, absolute.
    std::optional<QString> folder;
    // End at once with this code, after printing `output`.
    bool exits = false;
    int exitCode = 0;
    QString output;
    bool outputIsError = false;

    // `arguments` includes the program name first; a relative folder is
    // taken from `workingFolder`.
    static CommandLine parse(const QStringList &arguments, const QString &workingFolder);

    friend bool operator==(const CommandLine &, const CommandLine &) = default;
};

} // namespace Ravelsund
