#include "Git/GitOid.h"

#include <QByteArray>
#include <cstring>
#include <git2.h>

namespace Ravelsund {

static_assert(sizeof(git_oid::id) == 20);

QString GitOid::toString() const
{
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())).toHex());
}

std::optional<GitOid> GitOid::fromString(const QString &hex)
{
    if (hex.size() != 40)
        return std::nullopt;
    for (QChar c : hex)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    GitOid oid;
    std::memcpy(oid.bytes.data(), raw.constData(), 20);
    return oid;
}

GitOid GitOid::from(const git_oid &oid)
{
    GitOid result;
    std::memcpy(result.bytes.data(), oid.id, 20);
    return result;
}

void GitOid::copyTo(git_oid &oid) const
{
    std::memcpy(oid.id, bytes.data(), 20);
}

} // namespace Ravelsund
