#include "Assistant/CommandGrammar.h"

#include <span>

namespace Ravelsund {

namespace {

using Role = CommandGrammar::Role;

// Whether and how an option takes a value.
enum class Value {
    none,
    required, // joined ("--mode=755", "-m755") or the next word
    joined,   // only joined ("--backup=simple", "-U5"); the next word is no value
    two,      // the next two words (sips "-s format jpeg")
};

// What an option does with the names of the command.
enum class Effect {
    none,
    written,        // its value is a file the program writes
    inside,         // its value is a file the program reads inside the site
    targetFolder,   // its value is the folder the sources go into
    noTargetFolder, // the last word is the new name, never a folder to go into
    parents,        // cp: the sources keep their whole path below the target
    ownRules,       // makes or reads names by rules of its own
};

struct Option
{
    const char *longName; // without "--"; nullptr: only the short form
    char shortName;       // 0: only the long form
    Value value = Value::none;
    Effect effect = Effect::none;
};

struct Program
{
    qsizetype firstWord; // the first word after the program (and its subcommand)
    Role plain;          // what a word that is no option stands for
    bool abbreviations;  // long options may be shortened to a unique beginning
    bool numbers;        // "-<digits>" is an option (git log -5)
    std::span<const Option> options;
    std::span<const Option> sharedOptions = {};
};

// The options cp and mv share.
constexpr Option transferOptions[] = {
    {"backup", 0, Value::joined, Effect::ownRules},
    {nullptr, 'b', Value::none, Effect::ownRules},
    {"force", 'f'},
    {"interactive", 'i'},
    {"no-clobber", 'n'},
    {"strip-trailing-slashes", 0},
    {"suffix", 'S', Value::required, Effect::ownRules},
    {"target-directory", 't', Value::required, Effect::targetFolder},
    {"no-target-directory", 'T', Value::none, Effect::noTargetFolder},
    {"update", 0, Value::joined},
    {nullptr, 'u'},
    {"verbose", 'v'},
    {"help", 0},
    {"version", 0},
};

constexpr Option copyOptions[] = {
    {"archive", 'a'},
    {"attributes-only", 0},
    {"debug", 0},
    {nullptr, 'd'},
    // Links given on the command line are followed: the policy judges a
    // source by the file it leads to in any case.
    {nullptr, 'H'},
    {"link", 'l', Value::none, Effect::ownRules},
    {"dereference", 'L', Value::none, Effect::ownRules},
    {"no-dereference", 'P'},
    {nullptr, 'p'},
    {"preserve", 0, Value::joined},
    {"no-preserve", 0, Value::required},
    {"parents", 0, Value::none, Effect::parents},
    {"recursive", 'R'},
    {nullptr, 'r'},
    {"reflink", 0, Value::joined},
    {"remove-destination", 0},
    {"sparse", 0, Value::required},
    {"symbolic-link", 's', Value::none, Effect::ownRules},
    {"one-file-system", 'x'},
    {"context", 0, Value::joined},
    {nullptr, 'Z'},
};

constexpr Option moveOptions[] = {
    {"context", 'Z'},
};

constexpr Option listOptions[] = {
    {"all", 'a'},
    {"almost-all", 'A'},
    {"author", 0},
    {"escape", 'b'},
    {"block-size", 0, Value::required},
    {"ignore-backups", 'B'},
    {nullptr, 'c'},
    {nullptr, 'C'},
    {"color", 0, Value::joined},
    {"directory", 'd'},
    {"dired", 'D'},
    {nullptr, 'f'},
    {"classify", 'F', Value::joined},
    {"file-type", 0},
    {"format", 0, Value::required},
    {"full-time", 0},
    {nullptr, 'g'},
    {"group-directories-first", 0},
    {"no-group", 'G'},
    {"human-readable", 'h'},
    {"si", 0},
    {"dereference-command-line", 'H'},
    {"dereference-command-line-symlink-to-dir", 0},
    {"hide", 0, Value::required},
    {"hyperlink", 0, Value::joined},
    {"indicator-style", 0, Value::required},
    {"inode", 'i'},
    {"ignore", 'I', Value::required},
    {"kibibytes", 'k'},
    {nullptr, 'l'},
    // Followed everywhere, links would show what lies outside the site.
    {"dereference", 'L', Value::none, Effect::ownRules},
    {nullptr, 'm'},
    {"numeric-uid-gid", 'n'},
    {"literal", 'N'},
    {nullptr, 'o'},
    {nullptr, 'p'},
    {"hide-control-chars", 'q'},
    {"show-control-chars", 0},
    {"quote-name", 'Q'},
    {"quoting-style", 0, Value::required},
    {"reverse", 'r'},
    {"recursive", 'R'},
    {"size", 's'},
    {nullptr, 'S'},
    {"sort", 0, Value::required},
    {"time", 0, Value::required},
    {"time-style", 0, Value::required},
    {nullptr, 't'},
    {"tabsize", 'T', Value::required},
    {nullptr, 'u'},
    {nullptr, 'U'},
    {nullptr, 'v'},
    {"width", 'w', Value::required},
    {nullptr, 'x'},
    {nullptr, 'X'},
    {"context", 'Z'},
    {nullptr, '1'},
    {"help", 0},
    {"version", 0},
};

constexpr Option folderOptions[] = {
    {"mode", 'm', Value::required},
    {"parents", 'p'},
    {"verbose", 'v'},
    {"context", 0, Value::joined},
    {nullptr, 'Z'},
    {"help", 0},
    {"version", 0},
};

constexpr Option imageOptions[] = {
    {"getProperty", 'g', Value::required},
    {"setProperty", 's', Value::two},
    {"deleteProperty", 'd', Value::required},
    {"rotate", 'r', Value::required},
    {"flip", 'f', Value::required},
    {"cropToHeightWidth", 'c', Value::two},
    {"padToHeightWidth", 'p', Value::two},
    {"padColor", 0, Value::required},
    {"resampleHeightWidth", 'z', Value::two},
    {"resampleWidth", 0, Value::required},
    {"resampleHeight", 0, Value::required},
    {"resampleHeightWidthMax", 'Z', Value::required},
    {"out", 'o', Value::required, Effect::written},
    {"oneLine", '1'},
    {"help", 'h'},
};

// The options of git diff, which git log shares for the patches it shows.
constexpr Option diffOptions[] = {
    {"patch", 'p'},
    {nullptr, 'u'},
    {"no-patch", 's'},
    {"unified", 'U', Value::joined},
    {"raw", 0},
    {"patch-with-raw", 0},
    {"patch-with-stat", 0},
    {"minimal", 0},
    {"patience", 0},
    {"histogram", 0},
    {"diff-algorithm", 0, Value::required},
    {"stat", 0, Value::joined},
    {"compact-summary", 0},
    {"numstat", 0},
    {"shortstat", 0},
    {"dirstat", 'X', Value::joined},
    {"summary", 0},
    {"name-only", 0},
    {"name-status", 0},
    {"submodule", 0, Value::joined},
    {"color", 0, Value::joined},
    {"no-color", 0},
    {"color-moved", 0, Value::joined},
    {"no-color-moved", 0},
    {"word-diff", 0, Value::joined},
    {"word-diff-regex", 0, Value::required},
    {"color-words", 0, Value::joined},
    {"no-renames", 0},
    {"check", 0},
    {"full-index", 0},
    {"binary", 0},
    {"abbrev", 0, Value::joined},
    {"break-rewrites", 'B', Value::joined},
    {"find-renames", 'M', Value::joined},
    {"find-copies", 'C', Value::joined},
    {"find-copies-harder", 0},
    {"irreversible-delete", 'D'},
    {nullptr, 'l', Value::joined},
    {"diff-filter", 0, Value::required},
    {nullptr, 'S', Value::required},
    {nullptr, 'G', Value::required},
    {"pickaxe-all", 0},
    {"pickaxe-regex", 0},
    {nullptr, 'O', Value::joined, Effect::inside},
    {nullptr, 'R'},
    {"relative", 0, Value::joined},
    {"no-relative", 0},
    {"text", 'a'},
    {"ignore-cr-at-eol", 0},
    {"ignore-space-at-eol", 0},
    {"ignore-space-change", 'b'},
    {"ignore-all-space", 'w'},
    {"ignore-blank-lines", 0},
    {"inter-hunk-context", 0, Value::required},
    {"function-context", 'W'},
    {"exit-code", 0},
    {"quiet", 0},
    {"no-ext-diff", 0},
    {"no-textconv", 0},
    {"ignore-submodules", 0, Value::joined},
    {"src-prefix", 0, Value::required},
    {"dst-prefix", 0, Value::required},
    {"no-prefix", 0},
    {"output", 'o', Value::required, Effect::written},
    {"null", 'z'},
    {"cc", 'c'},
};

constexpr Option diffOnlyOptions[] = {
    {"cached", 0},
    {"staged", 0},
    {"merge-base", 0},
};

constexpr Option logOptions[] = {
    {"max-count", 'n', Value::required},
    {"skip", 0, Value::required},
    {"since", 0, Value::required},
    {"after", 0, Value::required},
    {"until", 0, Value::required},
    {"before", 0, Value::required},
    {"author", 0, Value::required},
    {"committer", 0, Value::required},
    {"grep", 0, Value::required},
    {"all-match", 0},
    {"invert-grep", 0},
    {"regexp-ignore-case", 'i'},
    {"extended-regexp", 'E'},
    {"fixed-strings", 'F'},
    {"merges", 0},
    {"no-merges", 0},
    {"first-parent", 0},
    {"all", 0},
    {"branches", 0, Value::joined},
    {"tags", 0, Value::joined},
    {"remotes", 0, Value::joined},
    {"reverse", 0},
    {"follow", 0},
    {"oneline", 0},
    {"pretty", 0, Value::joined},
    {"format", 0, Value::required},
    {"abbrev-commit", 0},
    {"no-abbrev-commit", 0},
    {"decorate", 0, Value::joined},
    {"no-decorate", 0},
    {"graph", 0},
    {"date", 0, Value::required},
    {"relative-date", 0},
    {"parents", 0},
    {"left-right", 0},
    {"topo-order", 0},
    {"date-order", 0},
    {"author-date-order", 0},
    {"full-history", 0},
    {"simplify-by-decoration", 0},
    {"source", 0},
    {"log-size", 0},
};

constexpr Option astroOptions[] = {
    {"verbose", 0},
    {"silent", 0},
    {"help", 'h'},
    {"site", 0, Value::required},
    {"base", 0, Value::required},
    {"mode", 0, Value::required},
    {"force", 0},
    {"devOutput", 0},
    // The build output in another folder could land on any name.
    {"outDir", 0, Value::required, Effect::ownRules},
    {"watch", 0},
    {"preserveWatchOutput", 0},
    {"minimumFailingSeverity", 0, Value::required},
    {"minimumSeverity", 0, Value::required},
};

std::optional<Program> program(const QStringList &words)
{
    const QString name = words.value(0);
    const QString sub = words.value(1);
    if (name == QLatin1String("cp"))
        return Program{1, Role::source, true, false, copyOptions, transferOptions};
    if (name == QLatin1String("mv"))
        return Program{1, Role::written, true, false, moveOptions, transferOptions};
    if (name == QLatin1String("ls"))
        return Program{1, Role::readable, true, false, listOptions};
    if (name == QLatin1String("mkdir"))
        return Program{1, Role::written, true, false, folderOptions};
    if (name == QLatin1String("sips"))
        return Program{1, Role::written, false, false, imageOptions};
    if (name == QLatin1String("git") && sub == QLatin1String("diff"))
        return Program{2, Role::inside, true, false, diffOnlyOptions, diffOptions};
    if (name == QLatin1String("git") && sub == QLatin1String("log"))
        return Program{2, Role::inside, true, true, logOptions, diffOptions};
    if (name == QLatin1String("npx") && sub == QLatin1String("astro"))
        return Program{3, Role::written, false, false, astroOptions};
    // npm and git status run unasked only without further words; any they
    // get are judged as unknown options.
    if (name == QLatin1String("npm") || name == QLatin1String("git"))
        return Program{2, Role::written, false, false, {}};
    return std::nullopt;
}

// Calls `visit` for each option of the program until it returns true.
template <typename Visit> void eachOption(const Program &program, Visit visit)
{
    for (const std::span<const Option> list : {program.options, program.sharedOptions}) {
        for (const Option &option : list) {
            if (visit(option))
                return;
        }
    }
}

// The long option a name stands for: the one of that name, else the only
// one whose name begins with it.
const Option *longOption(const Program &program, const QString &name)
{
    const Option *exact = nullptr;
    const Option *found = nullptr;
    int candidates = 0;
    eachOption(program, [&](const Option &option) {
        if (!option.longName)
            return false;
        const QLatin1StringView full(option.longName);
        if (name == full) {
            exact = &option;
            return true;
        }
        if (program.abbreviations && full.startsWith(name)) {
            found = &option;
            ++candidates;
        }
        return false;
    });
    if (exact)
        return exact;
    return candidates == 1 && !name.isEmpty() ? found : nullptr;
}

const Option *shortOption(const Program &program, QChar letter)
{
    const Option *found = nullptr;
    eachOption(program, [&](const Option &option) {
        if (option.shortName && letter == QLatin1Char(option.shortName))
            found = &option;
        return found != nullptr;
    });
    return found;
}

bool isNumber(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

CommandGrammar::Reading CommandGrammar::read(const QStringList &words)
{
    Reading result;
    const std::optional<Program> grammar = program(words);
    if (!grammar) {
        if (words.size() > 1)
            result.unknownOption = words.value(1);
        return result;
    }
    std::vector<Argument> &arguments = result.arguments;
    std::vector<qsizetype> plainWords; // indexes into arguments
    const auto setTarget = [&](const QString &text) {
        result.target = qsizetype(arguments.size());
        result.targetIsFolder = true;
        arguments.push_back({text, Role::written});
    };
    // An option with its value (empty when it has none).
    const auto apply = [&](const Option &option, const QString &written, const QString &value) {
        switch (option.effect) {
        case Effect::none:
            break;
        case Effect::written:
            arguments.push_back({value, Role::written});
            break;
        case Effect::inside:
            arguments.push_back({value, Role::inside});
            break;
        case Effect::targetFolder:
            setTarget(value);
            break;
        case Effect::noTargetFolder:
            result.targetIsNoFolder = true;
            break;
        case Effect::parents:
            result.parents = true;
            break;
        case Effect::ownRules:
            if (!result.ownRulesOption)
                result.ownRulesOption = written;
            break;
        }
    };
    const auto unknown = [&](const QString &written) {
        if (!result.unknownOption)
            result.unknownOption = written;
    };
    bool optionsEnded = false;
    for (qsizetype i = grammar->firstWord; i < words.size(); ++i) {
        const QString &word = words[i];
        if (optionsEnded || !word.startsWith(u'-') || word.size() == 1) {
            plainWords.push_back(qsizetype(arguments.size()));
            arguments.push_back({word, grammar->plain});
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (grammar->numbers && isNumber(QStringView(word).mid(1)))
            continue;
        if (word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf(u'=');
            const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
            const Option *option = longOption(*grammar, name);
            if (!option) {
                unknown(word.left(equals < 0 ? word.size() : equals));
                continue;
            }
            const QString written = QStringLiteral("--") + QLatin1String(option->longName);
            QString value;
            if (equals >= 0) {
                if (option->value == Value::none || option->value == Value::two) {
                    unknown(word.left(equals));
                    continue;
                }
                value = word.mid(equals + 1);
            } else if (option->value == Value::required) {
                value = words.value(++i);
            } else if (option->value == Value::two) {
                i += 2;
            }
            apply(*option, written, value);
            continue;
        }
        // A cluster of short options: a letter that takes a value takes the
        // rest of the word, or (when the value is required) the next word.
        for (qsizetype at = 1; at < word.size(); ++at) {
            const Option *option = shortOption(*grammar, word[at]);
            const QString written = u'-' + QString(word[at]);
            if (!option) {
                unknown(written);
                break;
            }
            if (option->value == Value::none) {
                apply(*option, written, QString());
                continue;
            }
            QString value = word.mid(at + 1);
            if (option->value == Value::two) {
                i += value.isEmpty() ? 2 : 1;
                value.clear();
            } else if (value.isEmpty() && option->value == Value::required) {
                value = words.value(++i);
            }
            apply(*option, written, value);
            break;
        }
    }
    const QString name = words.value(0);
    if (name == QLatin1String("cp") || name == QLatin1String("mv")) {
        // Without an explicit target folder the last plain word is the
        // target; the other plain words are the sources.
        if (!result.target && plainWords.size() >= 2) {
            result.target = plainWords.back();
            arguments[size_t(plainWords.back())].role = Role::written;
            plainWords.pop_back();
        }
        if (result.target)
            result.sources = plainWords;
    }
    return result;
}

} // namespace Ravelsund
