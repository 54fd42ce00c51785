#include "Assistant/AssistantBackendKind.h"

#include <QCoreApplication>
#include <QSettings>

namespace Ravelsund {

QString toString(AssistantBackendKind kind)
{
    return kind == AssistantBackendKind::cli ? QStringLiteral("cli") : QStringLiteral("acp");
}

QString title(AssistantBackendKind kind)
{
    switch (kind) {
    case AssistantBackendKind::acp:
        return QCoreApplication::translate("AssistantBackendKind", "Claude über ACP (Vorschau)");
    case AssistantBackendKind::cli:
        return QCoreApplication::translate("AssistantBackendKind", "Claude Code (Terminal-Schnittstelle)");
    }
    return QString();
}

namespace AssistantBackendKinds {

QList<AssistantBackendKind> all()
{
    return {AssistantBackendKind::acp, AssistantBackendKind::cli};
}

QString settingsKey()
{
    return QStringLiteral("claude.backend");
}

QString defaultValue()
{
    return QStringLiteral("acp");
}

AssistantBackendKind fromStored(const QString &raw)
{
    return raw == QLatin1String("cli") ? AssistantBackendKind::cli : AssistantBackendKind::acp;
}

AssistantBackendKind selected()
{
    return fromStored(QSettings().value(settingsKey()).toString());
}

} // namespace AssistantBackendKinds
} // namespace Ravelsund
