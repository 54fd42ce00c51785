#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace Ravelsund {

// A version number major.minor.patch, without pre-release or build parts.
// Ordered by major, then minor, then patch.
struct SemVer
{
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;

    SemVer() = default;
    SemVer(qint64 major, qint64 minor, qint64 patch) : major(major), minor(minor), patch(patch) {}

    // The first run of up to three dot-separated digit runs anywhere in the
    // text ("v20.11.1", "git version 2.39.3 (Apple Git-146)", "18"); missing
    // runs and runs too long for 64 bits count as 0. Nothing when the text
    // holds no digit.
    static std::optional<SemVer> fromText(QStringView text);

    // "20.11.1"
    QString description() const;

    friend bool operator==(const SemVer &, const SemVer &) = default;
    friend std::strong_ordering operator<=>(const SemVer &, const SemVer &) = default;
};

} // namespace Ravelsund
