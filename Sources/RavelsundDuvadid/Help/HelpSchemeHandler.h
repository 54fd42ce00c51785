#pragma once

#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace Ravelsund {

// Answers the "ravelsund-help" addresses of the help window from the files of
// the help folder, and never from outside it.
class HelpSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    static inline const QString scheme = QStringLiteral("ravelsund-help");

    // Makes the scheme known to the web engine. Must run before the
    // application object is made.
    static void registerScheme();

    explicit HelpSchemeHandler(QString root, QObject *parent = nullptr);

    QString root() const { return m_root; }

    // Which file answers a percent-decoded request path, and with which
    // status: 200 (the file), 403 (the path leaves the help folder: no file),
    // 404 (the folder's "404.html" when it has one, else no file).
    struct Resolution
    {
        std::optional<QString> file;
        int status = 404;

        friend bool operator==(const Resolution &, const Resolution &) = default;
    };
    static Resolution resolve(const QString &root, const QString &decodedPath);

    // The Content-Type of a file by its name's extension.
    static QString mimeType(const QString &extension);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QString m_root;
};

} // namespace Ravelsund
