#pragma once

#include <QHashFunctions>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct git_oid;

namespace Ravelsund {

// The id of a Git object (20 bytes of SHA-1).
struct GitOid
{
    std::array<std::uint8_t, 20> bytes{};

    // 40 lower-case hexadecimal digits.
    QString toString() const;
    // none unless `hex` is 40 hexadecimal digits
    static std::optional<GitOid> fromString(const QString &hex);

    static GitOid from(const git_oid &oid);
    void copyTo(git_oid &oid) const;

    friend bool operator==(const GitOid &, const GitOid &) = default;
};

inline size_t qHash(const GitOid &oid, size_t seed = 0)
{
    return qHashBits(oid.bytes.data(), oid.bytes.size(), seed);
}

} // namespace Ravelsund
