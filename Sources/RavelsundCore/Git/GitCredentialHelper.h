#pragma once

#include "Git/GitCredentials.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

namespace Ravelsund::GitCredentialHelper {

// What one run of `git credential <action>` gave.
struct RunResult
{
    int status = -1;
    QString output;
    // git's standard error (what a failing helper or git itself said), or why
    // git could not be run at all.
    QString errorOutput;
};

inline constexpr std::chrono::milliseconds defaultTimeout{120'000};

// The git program used for credential runs (found once per process), or
// nothing when there is none.
std::optional<QString> gitExecutable();

// Runs `git -c core.askPass= credential <action>` with input on its standard
// input, never asking the user anything, and terminates it after the
// timeout. Blocks the calling thread; run() does the same on a worker.
// The site's folder is deliberately not the working folder: a repository's
// own configuration must not be able to name a program to run.
RunResult runBlocking(const QString &action, const QString &input, std::chrono::milliseconds timeout = defaultTimeout);
QCoro::Task<RunResult> run(QString action, QString input, std::chrono::milliseconds timeout = defaultTimeout);

// The protocol text for an http(s) address, with or without credentials;
// nothing for other addresses or texts with line feeds.
std::optional<QString> request(const QString &url, const std::optional<GitCredentials> &credentials);
// User name and password from git's answer; nothing without a password.
std::optional<GitCredentials> parse(const QString &output);
// scheme://host[:port]/ of an http(s) address.
std::optional<QString> serverURL(const QString &url);
std::optional<QString> user(const QString &url);
std::optional<QString> withUser(const QString &url, const std::optional<QString> &user);

// Whether the user's configuration names git's plain-text "store" helper.
bool usesPlainTextStore();

// The folder arguments are kept for callers that know the site; see run().
QCoro::Task<std::optional<GitCredentials>> fill(QString url, QString folder = {});
QCoro::Task<> approve(GitCredentials credentials, QString url, QString folder = {});
QCoro::Task<> reject(GitCredentials credentials, QString url, QString folder = {});
QCoro::Task<bool> share(GitCredentials credentials, QString url, QString folder = {});

// Blocking forms for callers on a worker thread without an event loop.
std::optional<GitCredentials> fillBlocking(const QString &url);
void rejectBlocking(const GitCredentials &credentials, const QString &url);

} // namespace Ravelsund::GitCredentialHelper
