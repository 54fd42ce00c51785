#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace Ravelsund {

// A web browser installed on the computer: a desktop entry that handles
// http addresses.
struct DuvadidBrowser
{
    QString id;   // the desktop-file id ("firefox-esr.desktop")
    QString name; // its Name=
    QString exec; // its Exec= line
    friend bool operator==(const DuvadidBrowser &, const DuvadidBrowser &) = default;

    // The entries of the applications folders of XDG_DATA_HOME and
    // XDG_DATA_DIRS that handle x-scheme-handler/http, sorted by name.
    static std::vector<DuvadidBrowser> installed();
    // The program and arguments of an Exec= line for one address: field
    // codes %u/%U/%f/%F become the address (appended when there is none),
    // other field codes are dropped. Empty when the line cannot be read.
    static QStringList command(const QString &exec, const QUrl &url);
};

} // namespace Ravelsund
