#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>

namespace Ravelsund {

// libgit2 set-up: initialised lazily, once per process, never shut down.
namespace Git {

struct Features
{
    enum Member : std::int32_t { threads = 1, https = 2, ssh = 4 };

    std::int32_t rawValue = 0;

    Features() = default;
    explicit Features(std::int32_t raw) : rawValue(raw) {}
    Features(std::initializer_list<Member> members)
    {
        for (Member m : members)
            rawValue |= m;
    }

    bool contains(Member m) const { return (rawValue & m) == m; }
    Features operator|(Features o) const { return Features(rawValue | o.rawValue); }
    Features operator&(Features o) const { return Features(rawValue & o.rawValue); }
    friend bool operator==(const Features &, const Features &) = default;
};

void ensureInitialized();
// "major.minor.revision"
QString version();
Features features();

} // namespace Git
} // namespace Ravelsund
