#pragma once

#include "Foundation/Error.h"

namespace Ravelsund {

// A language of the syntax library that cannot be used: its query folder is
// missing, a query file does not compile, or the parser refuses the grammar.
class SyntaxError : public Error
{
public:
    enum class Kind { missingQueries, query, grammar };

    SyntaxError(Kind kind, QString message, QString detail = {})
        : Error(std::move(message)), m_kind(kind), m_detail(std::move(detail))
    {}

    Kind kind() const { return m_kind; }
    QString description() const override
    {
        return m_detail.isEmpty() ? message() : message() + QStringLiteral(": ") + m_detail;
    }

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace Ravelsund
