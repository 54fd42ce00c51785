#pragma once

#include "Foundation/Error.h"

namespace Ravelsund {

// A JSON value that does not have the shape a settings reader expects. path
// names the place: keys from the top down joined with ".", array positions
// as their index; empty for the whole value.
class JSONDecodingError : public Error
{
public:
    enum class Kind {
        TypeMismatch, // the value has the wrong JSON type
        Missing,      // a required key is missing, or its value is null
    };

    JSONDecodingError(Kind kind, QString path);

    Kind kind() const { return m_kind; }
    const QString &path() const { return m_path; }

    static QString join(const QString &path, const QString &key) { return path.isEmpty() ? key : path + u'.' + key; }

private:
    Kind m_kind;
    QString m_path;
};

} // namespace Ravelsund
