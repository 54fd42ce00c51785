/*
 * Serves help pages to the web engine from one folder on disk. A request's path is decoded and
 * passed to resolve(), which turns it into a file and a status without touching the job;
 * requestStarted() then fails the job or replies with the file's bytes and a type chosen by
 * extension. The containment check is made twice, on the cleaned path as text and on the path with
 * links followed. The scheme has to be registered before any of this can run.
 */
#include "Help/HelpSchemeHandler.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace Ravelsund {

namespace {

// The slash is added before comparing so that a neighbour with the same beginning does not count:
// with the root "/opt/help", "/opt/help/a.html" is inside and "/opt/help-old/a.html" is not. Both
// paths must be cleaned beforehand.
bool isInside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root + u'/');
}

} // namespace

void HelpSchemeHandler::registerScheme()
{
    // An unknown scheme comes back with an empty name, so equal names mean it is already
    // registered and a second call does nothing.
    if (QWebEngineUrlScheme::schemeByName(scheme.toUtf8()).name() == scheme.toUtf8())
        return;
    QWebEngineUrlScheme help(scheme.toUtf8());
    help.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    help.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                  | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(help);
}

HelpSchemeHandler::HelpSchemeHandler(QString root, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_root(std::move(root))
{
}

HelpSchemeHandler::Resolution HelpSchemeHandler::resolve(const QString &root, const QString &decodedPath)
{
    const QString rootPath = QDir::cleanPath(root);
    // The request path is relative to the root, also when it starts with "/".
    QString relative = decodedPath;
    // All leading slashes go, then cleanPath folds the dots: with the root "/opt/help", "/../x"
    // becomes "/opt/x" and is answered with 403 before the disk is looked at.
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    QString candidate = QDir::cleanPath(rootPath + u'/' + relative);
    if (!isInside(candidate, rootPath))
        return {std::nullopt, 403};

    const QFileInfo info(candidate);
    // A folder, or a name without an extension, stands for the index page in it: "guide/start" is
    // looked up as "guide/start/index.html".
    if (info.isDir() || QFileInfo(candidate).suffix().isEmpty())
        candidate += QStringLiteral("/index.html");

    // A link inside the folder may point anywhere: what is served must lie
    // inside the folder once links are followed too.
    const QString canonicalRoot = QFileInfo(rootPath).canonicalFilePath();
    const QFileInfo file(candidate);
    if (file.isFile()) {
        // The canonical root is compared with the canonical file because the help folder may
        // itself be reached through a link. An empty canonical root means the folder does not
        // exist, and nothing is served.
        if (canonicalRoot.isEmpty() || !isInside(file.canonicalFilePath(), canonicalRoot))
            return {std::nullopt, 403};
        return {candidate, 200};
    }
    // The page for missing files has to pass the same link check; if it fails, the answer is 404
    // without a file.
    const QFileInfo notFound(rootPath + QStringLiteral("/404.html"));
    if (notFound.isFile() && !canonicalRoot.isEmpty() && isInside(notFound.canonicalFilePath(), canonicalRoot))
        return {notFound.filePath(), 404};
    return {std::nullopt, 404};
}

QString HelpSchemeHandler::mimeType(const QString &extension)
{
    const QString lower = extension.toLower();
    if (lower == u"html")
        return QStringLiteral("text/html; charset=utf-8");
    if (lower == u"css")
        return QStringLiteral("text/css; charset=utf-8");
    if (lower == u"js" || lower == u"mjs")
        return QStringLiteral("text/javascript; charset=utf-8");
    if (lower == u"json")
        return QStringLiteral("application/json");
    if (lower == u"svg")
        return QStringLiteral("image/svg+xml");
    if (lower == u"wasm")
        return QStringLiteral("application/wasm");
    if (lower == u"xml")
        return QStringLiteral("application/xml");
    // Without an extension the lookup name below would be a bare "x.", so the general binary type
    // is given directly.
    if (extension.isEmpty())
        return QStringLiteral("application/octet-stream");
    // Anything else as the desktop's type database names it.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + extension);
    for (const QMimeType &type : types) {
        if (type.isValid() && !type.isDefault())
            return type.name();
    }
    return QStringLiteral("application/octet-stream");
}

void HelpSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (!url.isValid()) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    // Fully decoded, so that an encoded ".." is seen as such by the checks in resolve() and the
    // checked string is the one that names the file.
    const Resolution resolution = resolve(m_root, url.path(QUrl::FullyDecoded));
    if (resolution.status == 403) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // A 404 that carries a file passes this point and is sent like any other page.
    if (!resolution.file) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile file(*resolution.file);
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The engine reads the answer after this returns: the buffer goes with
    // the job. Qt 6.4 sends no status code; a missing page is answered with
    // the "404.html" page itself.
    auto *buffer = new QBuffer(job);
    // The whole file is copied into memory, since the QFile closes when this function returns.
    buffer->setData(file.readAll());
    buffer->open(QIODevice::ReadOnly);
    job->reply(mimeType(QFileInfo(*resolution.file).suffix()).toUtf8(), buffer);
}

} // namespace Ravelsund
