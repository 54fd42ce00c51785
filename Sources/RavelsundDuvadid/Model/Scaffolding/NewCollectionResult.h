#pragma once

#include <QString>

namespace Ravelsund {

// The outcome of creating a collection: the code to paste by hand (nothing
// was written), a failure with its German text (own writes rolled back), or
// success.
struct NewCollectionResult
{
    enum class Kind { Snippet, Failed, Created };

    Kind kind = Kind::Created;
    // Snippet: the code, the site-relative file it belongs in, and why.
    QString code;
    QString file;
    QString reason;
    // Failed: what went wrong.
    QString message;

    static NewCollectionResult snippet(QString code, QString file, QString reason)
    {
        return {Kind::Snippet, std::move(code), std::move(file), std::move(reason), {}};
    }
    static NewCollectionResult failed(QString message) { return {Kind::Failed, {}, {}, {}, std::move(message)}; }
    static NewCollectionResult created() { return {}; }

    friend bool operator==(const NewCollectionResult &, const NewCollectionResult &) = default;
};

} // namespace Ravelsund
