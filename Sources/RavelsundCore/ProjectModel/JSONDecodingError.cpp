/*
 * Builds the error's message from its kind and path and keeps both for callers.
 */
#include "ProjectModel/JSONDecodingError.h"

#include <QCoreApplication>

namespace Ravelsund {

namespace {

QString describe(JSONDecodingError::Kind kind, const QString &path)
{
    if (kind == JSONDecodingError::Kind::TypeMismatch)
        return QCoreApplication::translate("JSONDecodingError", "falscher Typ bei „%1“").arg(path);
    return QCoreApplication::translate("JSONDecodingError", "Wert fehlt bei „%1“").arg(path);
}

} // namespace

// The base class is initialised first, so describe() reads path before it is moved into m_path.
JSONDecodingError::JSONDecodingError(Kind kind, QString path)
    : Error(describe(kind, path)), m_kind(kind), m_path(std::move(path))
{}

} // namespace Ravelsund
