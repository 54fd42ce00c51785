#include "SyntaxToken.h"

#include <QStringView>

namespace Ravelsund {

QString SyntaxToken::kind() const
{
    for (QStringView component : QStringView(name).tokenize(u'.')) {
        if (!component.isEmpty())
            return component.toString();
    }
    return name;
}

} // namespace Ravelsund
