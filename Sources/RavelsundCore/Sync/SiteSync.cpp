#include "Sync/SiteSync.h"

namespace Ravelsund {

SiteSync::SiteSync(GitRepository &repo, ScriptEngine &engine, std::optional<GitCredentials> credentials, Author author,
                   QSet<QString> dataFiles, QSet<QString> documentFiles)
    : m_repo(&repo), m_engine(&engine), m_credentials(std::move(credentials)), m_author(std::move(author)),
      m_dataFiles(std::move(dataFiles)), m_documentFiles(std::move(documentFiles))
{}

} // namespace Ravelsund
