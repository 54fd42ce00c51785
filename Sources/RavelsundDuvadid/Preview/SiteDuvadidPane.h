#pragma once

#include "Preview/DuvadidBrowser.h"
#include "Preview/DuvadidDevice.h"

#include <QUrl>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
#include <QFrame>
class QHBoxLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QWebEngineView;

namespace Ravelsund {

class ContentUnavailableView;
class SiteModel;

// The live preview: the open site as its own development server renders it,
// at a phone's, a tablet's or the full width, with back, forward, the
// address, reload and opening in an external browser. Starts the window's
// server itself and follows its state; the page follows the selection.
class SiteDuvadidPane : public QWidget
{
    Q_OBJECT
public:
    using Device = DuvadidDevice;
    using Browser = DuvadidBrowser;

    explicit SiteDuvadidPane(std::shared_ptr<SiteModel> model, QWidget *parent = nullptr);
    ~SiteDuvadidPane() override;

    // "duvadidDevice" (desktop when absent or unknown) and
    // "duvadid.externalBrowser" (empty: the default browser).
    Device device() const;
    void setDevice(Device device);
    QString browserID() const;
    void setBrowserID(const QString &id);

    static std::vector<Browser> installedBrowsers() { return Browser::installed(); }

    // The shown address: the page's path, percent-encoded, else the
    // selection's path.
    QString addressText() const;
    // Opens the page in the chosen browser, or the default one when that is
    // gone; only addresses of the window's own server.
    void openExternally();
    // Brings the page to the selection's address (see the rules in the
    // source).
    void load();

    QWebEngineView *webView() const { return m_view; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    QToolButton *reloadButton() const { return m_reload; }
    QToolButton *browserButton() const { return m_browser; }
    QMenu *browserMenu() const { return m_browserMenu; }
    QFrame *pageFrame() const { return m_frame; }
    // The content for the server's state, and its texts.
    QWidget *currentContent() const;
    QWidget *emptyContent() const;
    QWidget *progressContent() const { return m_progress; }
    QWidget *failedContent() const { return m_failed; }
    QWidget *pageContent() const { return m_page; }
    QString progressTitle() const;
    QString progressDetail() const;
    QString failureText() const;
    QString logText() const;
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *environmentButton() const { return m_environment; }

    static constexpr int logLines = 40;
    // How long a load runs before the pane says again that the page is
    // being prepared.
    static constexpr std::chrono::milliseconds slowLoadDelay{3000};

    // Whether the bar above the page says that a load takes a while.
    bool saysSlowLoad() const;

    // The address of another server the page tried to go to, offered in
    // the browser above the page; empty while nothing is offered.
    QUrl offeredAddress() const;
    QPushButton *offerButton() const { return m_foreignOpen; }

private:
    void startServer();
    void showState();
    void showLog();
    void updateBar();
    void applyDevice();
    void fillBrowserMenu();
    std::optional<QUrl> serverAddress() const;
    bool isServerAddress(const QUrl &url) const;
    // The page went for another address: it stays, the bar offers it.
    void offerForeign(const QUrl &address);
    // Opens an address in the chosen browser, else the default one.
    void openInBrowser(const QUrl &address);

    std::shared_ptr<SiteModel> m_model;
    QToolButton *m_back;
    QToolButton *m_forward;
    QButtonGroup *m_devices;
    QLabel *m_address;
    QToolButton *m_reload;
    QToolButton *m_browser;
    QMenu *m_browserMenu;
    QStackedWidget *m_content;
    ContentUnavailableView *m_empty;
    QWidget *m_progress;
    QLabel *m_progressTitle;
    QLabel *m_progressDetail;
    QPlainTextEdit *m_progressLog;
    QWidget *m_failed;
    QLabel *m_failureIcon;
    QLabel *m_failureText;
    QPushButton *m_retry;
    QPushButton *m_environment;
    QPlainTextEdit *m_failedLog;
    QWidget *m_page;
    QHBoxLayout *m_pageLayout;
    QFrame *m_frame;
    QWebEngineView *m_view;
    QTimer *m_loadLimit;
    QWidget *m_slowLoad;
    QTimer *m_slowLoadTimer;
    // The page has finished a load since the pane came: until then the pane
    // shows that the page is being prepared.
    bool m_firstLoadDone = false;
    QWidget *m_foreign;
    QLabel *m_foreignText;
    QPushButton *m_foreignOpen;
    QUrl m_foreignAddress;
};

} // namespace Ravelsund
