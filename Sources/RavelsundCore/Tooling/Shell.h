#pragma once

#include "Tooling/ChildProcess.h"
#include "Tooling/LineSplitter.h"

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <stop_token>
#include <utility>

namespace Ravelsund {

// Runs the application's one-off command lines (dependency installs,
// "astro sync", builds, "git config" …) in a site folder: through the user's
// own login shell started as a login shell, so it reads the same profile as
// the user's terminal, with the Homebrew folders on the search path and nvm
// activated when the user has it, and hands every output line, cleaned of terminal
// control sequences, to a callback on the GUI thread. The command line is
// passed unchanged: callers quote what they insert with shellQuoted.
//
// Every command runs in a process group of its own: a stop request ends the
// whole group (the shell and everything it started), and a command never
// outlives the application that started it.
namespace Shell {

using Output = std::function<void(const QString &line)>;

// The program: the login shell of the user's passwd entry, else $SHELL,
// else "/bin/sh" — the first that is an executable file and a shell whose
// command lines the application can write (sh, bash, zsh, dash, ksh, mksh,
// ash or fish). It is always started with "-l" and "-c".
QString program();
// The program's file name for texts ("bash", "zsh", "fish").
QString name();
// The text put before every command line, in the program's own syntax: fish
// has a form of its own, the others share the POSIX one. The test variable
// RAVELSUND_TEST_PATH, when set, puts its folders first on the search path
// after the login profile.
QString preamble();
// The same for a given program (tests look at each form).
QString preamble(const QString &program);

// Runs the command in folder and returns its exit status: the command's own,
// 127 when the shell finds no such program, -1 when it could not start. The
// first output line is "$ " and the command; a start failure adds
// "Start fehlgeschlagen: " and the reason. No output follows the return.
// When stop is requested the group gets SIGTERM, and SIGKILL shortly after
// if it is still there; the status is then that of a command ended by
// SIGTERM (143). A stop requested before the start starts nothing.
QCoro::Task<int> run(QString command, QString folder, Output output, std::stop_token stop = {});
// The same in exactly the given environment (the preamble still applies).
QCoro::Task<int> run(QString command, QString folder, QProcessEnvironment environment, Output output,
                     std::stop_token stop = {});

// Runs the command and gives its status and its output without the echoed
// command line, lines joined by line feeds.
QCoro::Task<std::pair<int, QString>> output(QString command, QString folder, std::stop_token stop = {});

// The status run gives for a command ended by a stop request or a signal.
constexpr int stoppedStatus = ChildProcess::stoppedStatus;

// One output line without what a terminal would overwrite or interpret:
// only the text after the last carriage return or cursor-to-column-1 (empty
// pieces skipped), CSI sequences removed, blanks and tabs trimmed.
QString cleanLine(const QString &line);

// Cuts a byte stream into lines, each bounded (see LineSplitter).
using LineSplitter = Ravelsund::LineSplitter;

// The options of a child process that runs the command in the shell, in
// folder and the given environment, its output and errors merged.
ChildProcess::Options options(const QString &command, const QString &folder, QProcessEnvironment environment);

} // namespace Shell

} // namespace Ravelsund
