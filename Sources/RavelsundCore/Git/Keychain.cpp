#include "Git/Keychain.h"

// glib uses "signals" as a name, which Qt defines as a keyword macro.
#undef signals
#include <libsecret/secret.h>

namespace Ravelsund::Keychain {

namespace {

const SecretSchema *keychainSchema()
{
    static const SecretSchema schema = {"org.ravelsund.GenericPassword",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

[[noreturn]] void fail(GError *error)
{
    Failure failure;
    failure.code = error->code;
    failure.text = error->message && *error->message ? QString::fromUtf8(error->message) : QString::number(error->code);
    g_error_free(error);
    throw failure;
}

struct ItemList
{
    GList *items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

ItemList search(const QString &service, const QString &account, SecretSearchFlags flags, GError **error)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    return ItemList{secret_password_search_sync(keychainSchema(), flags, nullptr, error, "service", s.constData(),
                                                "account", a.constData(), nullptr)};
}

} // namespace

std::optional<QByteArray> find(const QString &service, const QString &account)
{
    GError *error = nullptr;
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    gchar *secret = secret_password_lookup_sync(keychainSchema(), nullptr, &error, "service", s.constData(), "account",
                                                a.constData(), nullptr);
    if (error)
        fail(error);
    if (!secret)
        return std::nullopt;
    QByteArray bytes(secret);
    secret_password_free(secret);
    return bytes;
}

bool contains(const QString &service, const QString &account)
{
    GError *error = nullptr;
    const ItemList found = search(service, account, SECRET_SEARCH_NONE, &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    return found.items != nullptr;
}

void store(const QString &service, const QString &account, const QByteArray &secret, const QString &label)
{
    GError *error = nullptr;
    const ItemList found = search(service, account, SECRET_SEARCH_UNLOCK, &error);
    if (error)
        fail(error);

    if (found.items && SECRET_IS_ITEM(found.items->data)) {
        SecretValue *value = secret_value_new(secret.constData(), secret.size(), "text/plain");
        secret_item_set_secret_sync(SECRET_ITEM(found.items->data), value, nullptr, &error);
        secret_value_unref(value);
        if (error)
            fail(error);
        return;
    }

    const QByteArray l = label.toUtf8();
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    secret_password_store_sync(keychainSchema(), SECRET_COLLECTION_DEFAULT, l.constData(), secret.constData(), nullptr,
                               &error, "service", s.constData(), "account", a.constData(), nullptr);
    if (error)
        fail(error);
}

void remove(const QString &service, const QString &account)
{
    GError *error = nullptr;
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    secret_password_clear_sync(keychainSchema(), nullptr, &error, "service", s.constData(), "account", a.constData(),
                               nullptr);
    if (error)
        g_error_free(error);
}

} // namespace Ravelsund::Keychain
