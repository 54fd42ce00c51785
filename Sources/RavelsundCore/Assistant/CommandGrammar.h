#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Ravelsund {

// What the words of an allowed command mean, read with the closed list of
// options each program accepts: which words are paths and what the program
// does with them, which word of cp and mv is the target, and the first
// option that no list holds or that makes names by rules of its own.
class CommandGrammar
{
public:
    // What a path word of a command is used for.
    enum class Role {
        readable, // read only: inside the site or a further readable folder (ls)
        source,   // copied: readable, but never the Git data or a folder that holds it (sources of cp)
        inside,   // read inside the site (git status/diff/log)
        written,  // may be changed: inside the site, never in .git or node_modules
    };

    struct Argument
    {
        QString text;
        Role role;
    };

    struct Reading
    {
        std::vector<Argument> arguments;
        std::vector<qsizetype> sources; // indexes into arguments (cp, mv)
        std::optional<qsizetype> target;
        bool targetIsFolder = false;   // "-t DIR": the sources go into it
        bool targetIsNoFolder = false; // "-T": the target is the new name itself
        // cp --parents: each source arrives under the target with the whole
        // path it was given with.
        bool parents = false;
        // The first option the program's list does not hold, as written.
        std::optional<QString> unknownOption;
        // The first option that makes or reads names by rules of its own:
        // backups with a suffix, hard and symbolic links, links followed
        // inside copied folders.
        std::optional<QString> ownRulesOption;
    };

    // Reads an allowed command split into words ("cp", "-r", "a", "b"; "git",
    // "log", "-1"; "npx", "astro", "build"). Long options may be shortened
    // as long as one option of the program begins so; short options may
    // stand together ("-rv"), a value joined or in the next word.
    static Reading read(const QStringList &words);
};

} // namespace Ravelsund
