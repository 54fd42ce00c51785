#include "Support/SecretLabels.h"

#undef signals
#include <libsecret/secret.h>

namespace Ravelsund::Testing {

QStringList secretLabels(const QString &service, const QString &account)
{
    static const SecretSchema schema = {"org.ravelsund.GenericPassword",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GList *items = secret_password_search_sync(&schema, SECRET_SEARCH_ALL, nullptr, nullptr, "service", s.constData(),
                                               "account", a.constData(), nullptr);
    QStringList result;
    for (GList *i = items; i; i = i->next) {
        gchar *label = secret_retrievable_get_label(SECRET_RETRIEVABLE(i->data));
        result << QString::fromUtf8(label);
        g_free(label);
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

} // namespace Ravelsund::Testing
