#include "Hosting/TokenStore.h"

#include "Git/GitError.h"
#include "Git/Keychain.h"
#include "ProjectModel/JSONError.h"
#include "ProjectModel/JSONValue.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <exception>

namespace Ravelsund::TokenStore {

namespace {

using Token = GitHubDeviceFlow::Token;

// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr qint64 referenceEpoch = 978307200;

double referenceSeconds(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0 - double(referenceEpoch);
}

QDateTime fromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + double(referenceEpoch)) * 1000.0)), Qt::UTC);
}

[[noreturn]] void throwKeychain(const Keychain::Failure &failure)
{
    throw GitError(failure.code, QStringLiteral("Schlüsselbund: ") + failure.text, GitError::Kind::other);
}

[[noreturn]] void throwUnreadable()
{
    throw JSONError(QCoreApplication::translate("TokenStore", "Das gespeicherte GitHub-Token ist nicht lesbar."));
}

// What a renewal ended with, handed to every caller waiting on its key.
struct Outcome
{
    std::optional<Token> token;
    std::exception_ptr error;
};

// The keychain calls run on the thread pool, so the caller's thread goes on.
QCoro::Task<std::optional<Token>> loadOffThread(QString service, QString account)
{
    QFuture<Outcome> future = QtConcurrent::run([service, account] {
        Outcome outcome;
        try {
            outcome.token = load(service, account);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    const Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.token;
}

QCoro::Task<> saveOffThread(Token token, QString service, QString account)
{
    QFuture<Outcome> future = QtConcurrent::run([token, service, account] {
        Outcome outcome;
        try {
            save(token, service, account);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    const Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

QCoro::Task<std::optional<Token>> renew(GitHubDeviceFlow flow, QString service, QString account)
{
    const std::optional<Token> stored = co_await loadOffThread(service, account);
    if (!stored || !stored->needsRefresh(QDateTime::currentDateTimeUtc()))
        co_return stored;
    const Token fresh = co_await flow.refresh(*stored);
    co_await saveOffThread(fresh, service, account);
    co_return fresh;
}

QHash<QString, QFuture<Outcome>> &running()
{
    static QHash<QString, QFuture<Outcome>> map;
    return map;
}

} // namespace

QString gitHubService()
{
    return QStringLiteral("ravelsund-github-oauth");
}

QString legacyGitHubService()
{
    return QStringLiteral("ravelsund-github");
}

QByteArray encode(const Token &token)
{
    JSONValue::Object object;
    object.emplace(QStringLiteral("accessToken"), token.accessToken);
    if (token.expiresAt)
        object.emplace(QStringLiteral("expiresAt"), referenceSeconds(*token.expiresAt));
    if (token.refreshToken)
        object.emplace(QStringLiteral("refreshToken"), *token.refreshToken);
    if (token.refreshExpiresAt)
        object.emplace(QStringLiteral("refreshExpiresAt"), referenceSeconds(*token.refreshExpiresAt));
    return JSONValue(std::move(object)).toJson();
}

Token decode(const QByteArray &data)
{
    const std::optional<JSONValue> document = JSONValue::tryParse(data);
    if (!document || !document->isObject())
        throwUnreadable();
    const auto text = [&](const char *key, bool required) -> std::optional<QString> {
        const JSONValue *value = document->find(QLatin1String(key));
        if (!value) {
            if (required)
                throwUnreadable();
            return std::nullopt;
        }
        if (!value->isString())
            throwUnreadable();
        return value->stringValue();
    };
    const auto time = [&](const char *key) -> std::optional<QDateTime> {
        const JSONValue *value = document->find(QLatin1String(key));
        if (!value)
            return std::nullopt;
        if (!value->isNumber())
            throwUnreadable();
        return fromReferenceSeconds(*value->numberValue());
    };
    Token token;
    token.accessToken = *text("accessToken", true);
    token.expiresAt = time("expiresAt");
    token.refreshToken = text("refreshToken", false);
    token.refreshExpiresAt = time("refreshExpiresAt");
    return token;
}

void save(const Token &token, const QString &service, const QString &account)
{
    const QString label = QStringLiteral("Ravelsund CMS – GitHub (") + account + u')';
    try {
        Keychain::store(service, account, encode(token), label);
    } catch (const Keychain::Failure &failure) {
        throwKeychain(failure);
    }
}

std::optional<Token> load(const QString &service, const QString &account)
{
    std::optional<QByteArray> data;
    try {
        data = Keychain::find(service, account);
    } catch (const Keychain::Failure &failure) {
        throwKeychain(failure);
    }
    if (!data)
        return std::nullopt;
    return decode(*data);
}

void remove(const QString &service, const QString &account)
{
    Keychain::remove(service, account);
}

QCoro::Task<std::optional<Token>> validToken(GitHubDeviceFlow flow, QString service, QString account)
{
    const QString key = service + QChar(0) + account;
    if (const auto it = running().constFind(key); it != running().cend()) {
        const QFuture<Outcome> shared = *it;
        const Outcome outcome = co_await shared;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        co_return outcome.token;
    }

    QPromise<Outcome> promise;
    promise.start();
    running().insert(key, promise.future());
    Outcome outcome;
    try {
        outcome.token = co_await renew(flow, service, account);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    running().remove(key);
    promise.addResult(outcome);
    promise.finish();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.token;
}

} // namespace Ravelsund::TokenStore
