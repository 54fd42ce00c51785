// The backend kind and the access mode as the settings store them.
#include "Assistant/AgentAccessSettings.h"
#include "Assistant/AssistantBackendKind.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

class AssistantSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings().clear();
    }
    QTemporaryDir dir;
};

TEST_F(AssistantSettingsTest, OnlyExactlyCliSelectsTheCommandLine)
{
    EXPECT_EQ(AssistantBackendKinds::selected(), AssistantBackendKind::acp);
    const std::vector<std::pair<const char *, AssistantBackendKind>> cases{
        {"cli", AssistantBackendKind::cli}, {"CLI", AssistantBackendKind::acp},
        {"acp", AssistantBackendKind::acp}, {"", AssistantBackendKind::acp}, {"terminal", AssistantBackendKind::acp}};
    for (const auto &[stored, kind] : cases) {
        QSettings().setValue("claude.backend", stored);
        EXPECT_EQ(AssistantBackendKinds::selected(), kind) << stored;
    }
    EXPECT_EQ(title(AssistantBackendKind::acp), "Claude über ACP (Vorschau)");
    EXPECT_EQ(title(AssistantBackendKind::cli), "Claude Code (Terminal-Schnittstelle)");
    EXPECT_EQ(AssistantBackendKinds::all(), (QList<AssistantBackendKind>{AssistantBackendKind::acp,
                                                                         AssistantBackendKind::cli}));
}

TEST_F(AssistantSettingsTest, AccessModeFallsBackToAsk)
{
    EXPECT_EQ(AgentAccessSettings::current(), AgentAccess::ask);
    const std::vector<std::pair<const char *, AgentAccess>> cases{
        {"strict", AgentAccess::strict}, {"free", AgentAccess::free}, {"ask", AgentAccess::ask},
        {"Strict", AgentAccess::ask}, {"alles", AgentAccess::ask}};
    for (const auto &[stored, access] : cases) {
        QSettings().setValue("claude.access", stored);
        EXPECT_EQ(AgentAccessSettings::current(), access) << stored;
    }
}

} // namespace
