#include "Model/Document/SiteBackups.h"

#include "Model/SiteModel.h"

#include "Foundation/PoolRun.h"
#include "Foundation/SiteFiles.h"

#include <QCoroFuture>
#include <QFile>

#include <map>

namespace Ravelsund {

QCoro::Task<std::map<QString, QByteArray>> SiteBackups::keepSiteFiles(QStringList paths)
{
    if (!m_model.root())
        co_return {};
    const QString root = *m_model.root();
    QFuture<std::map<QString, QByteArray>> reading = runInPool([root, paths] {
        std::map<QString, QByteArray> kept;
        for (const QString &path : paths) {
            const std::optional<QString> file = SiteFiles::resolveInside(root, path);
            if (!file)
                continue;
            QFile input(*file);
            if (input.open(QIODevice::ReadOnly))
                kept.emplace(path, input.readAll());
        }
        return kept;
    });
    co_return co_await reading;
}

QCoro::Task<bool> SiteBackups::restoreSiteFiles(std::map<QString, QByteArray> kept, QString root, quint64 site)
{
    QFuture<QStringList> writing = runInPool([root, kept] {
        QStringList written;
        for (const auto &[path, bytes] : kept) {
            try {
                SiteFiles::writeInside(root, path, bytes);
                written << path;
            } catch (const std::exception &) {
                // The next file is written all the same.
            }
        }
        return written;
    });
    const QStringList written = co_await writing;
    if (m_model.isOpenSite(site)) {
        for (const QString &path : written)
            m_model.wroteSiteFile(path, kept.at(path));
    }
    co_return written.size() == qsizetype(kept.size());
}

} // namespace Ravelsund
