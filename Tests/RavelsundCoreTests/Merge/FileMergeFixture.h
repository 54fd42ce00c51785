#pragma once

#include "Git/GitRepository.h"
#include "RecordingEngine.h"
#include "Sync/SiteSync.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace Ravelsund::Testing {

// The file merges with the real script in a recording engine (one per
// suite) and a resolve callback that answers from a table by description
// and notes what it was asked.
class FileMergeFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_engine = new RecordingEngine(); }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }

    void SetUp() override
    {
        m_repo = std::make_unique<GitRepository>(GitRepository::initialize(m_dir.path(), "main", false));
        m_sync = std::make_unique<SiteSync>(*m_repo, s_engine->engine(), std::nullopt,
                                            SiteSync::Author{"Test", "test@example.invalid"}, QSet<QString>(),
                                            QSet<QString>());
        s_engine->reset();
    }

    RecordingEngine &recorder() { return *s_engine; }
    SiteSync &sync() { return *m_sync; }

    SiteSync::Resolve answering(std::map<QString, MergeChoice> answers = {})
    {
        return [this, answers](const MergeConflict &conflict) -> std::optional<MergeChoice> {
            asked.push_back(conflict);
            const auto found = answers.find(conflict.description());
            return found == answers.end() ? std::nullopt : std::optional<MergeChoice>(found->second);
        };
    }

    std::vector<MergeConflict> asked;

private:
    static inline RecordingEngine *s_engine = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<GitRepository> m_repo;
    std::unique_ptr<SiteSync> m_sync;
};

} // namespace Ravelsund::Testing
