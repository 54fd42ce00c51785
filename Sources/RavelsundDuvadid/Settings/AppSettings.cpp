#include "Settings/AppSettings.h"

#include "Settings/SettingsNotifier.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>

#include <limits>

namespace Ravelsund::AppSettings {

namespace {

// A stored value read as an integer, or nothing when it is missing or not
// a whole number.
std::optional<qint64> storedInteger(const QString &key)
{
    const QVariant value = QSettings().value(key);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<bool> storedBoolean(const QString &key)
{
    const QVariant value = QSettings().value(key);
    if (!value.isValid())
        return std::nullopt;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// When a backup of an opening was made. The file system's birth time where
// it keeps one; else the last change, which is never earlier, so a backup
// is never removed too soon.
QDateTime createdAt(const QFileInfo &item)
{
    QDateTime created = item.birthTime();
    if (!created.isValid())
        created = item.lastModified();
    return created.isValid() ? created : QDateTime::currentDateTimeUtc();
}

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xe8, 0xe8, 0xea);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x29));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3e));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x4a, 0x9e, 0xff));
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4e));
    p.setColor(QPalette::Midlight, QColor(0x3e, 0x3e, 0x42));
    p.setColor(QPalette::Mid, QColor(0x32, 0x32, 0x36));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1c));
    p.setColor(QPalette::Shadow, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x6e, 0x6e, 0x73));
    return p;
}

} // namespace

QString toString(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system:
        return QStringLiteral("system");
    case Appearance::light:
        return QStringLiteral("light");
    case Appearance::dark:
        return QStringLiteral("dark");
    }
    return {};
}

std::optional<Appearance> appearanceFromString(const QString &raw)
{
    for (Appearance a : {Appearance::system, Appearance::light, Appearance::dark})
        if (toString(a) == raw)
            return a;
    return std::nullopt;
}

QString title(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system:
        return QCoreApplication::translate("AppSettings", "Wie das System");
    case Appearance::light:
        return QCoreApplication::translate("AppSettings", "Hell");
    case Appearance::dark:
        return QCoreApplication::translate("AppSettings", "Dunkel");
    }
    return {};
}

QString backupsFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return QDir(data).filePath(QStringLiteral("RavelsundDuvadid/Sicherungen"));
}

int pruneBackups(std::optional<int> olderThanDays)
{
    return pruneBackups(olderThanDays, QDateTime::currentDateTimeUtc());
}

int pruneBackups(std::optional<int> olderThanDays, const QDateTime &now)
{
    const qint64 days = olderThanDays ? *olderThanDays : storedInteger(QStringLiteral("backups.keepDays")).value_or(30);
    if (days <= 0)
        return 0;
    const QString folder = backupsFolder();
    if (folder.isEmpty())
        return 0;
    const QDateTime cutoff = now.addMSecs(qint64(double(days) * -86400.0 * 1000.0));
    const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

    int removed = 0;
    const QFileInfoList sites = QDir(folder).entryInfoList(everything, QDir::NoSort);
    for (const QFileInfo &site : sites) {
        if (!site.isDir() || site.isSymLink())
            continue;
        const QFileInfoList items = QDir(site.absoluteFilePath()).entryInfoList(everything, QDir::NoSort);
        for (const QFileInfo &item : items) {
            if (createdAt(item) >= cutoff)
                continue;
            const bool gone = item.isDir() && !item.isSymLink() ? QDir(item.absoluteFilePath()).removeRecursively()
                                                                : QFile::remove(item.absoluteFilePath());
            if (gone)
                ++removed;
        }
        QStringList left = QDir(site.absoluteFilePath()).entryList(everything);
        left.removeAll(QStringLiteral(".DS_Store"));
        if (left.isEmpty())
            QDir(site.absoluteFilePath()).removeRecursively();
    }
    return removed;
}

qint64 maxImagePixels()
{
    const std::optional<qint64> stored = storedInteger(QStringLiteral("media.maxPixels"));
    if (!stored)
        return 2400;
    return *stored == 0 ? std::numeric_limits<qint64>::max() : *stored;
}

bool showMediaStrip()
{
    return storedBoolean(QStringLiteral("showMediaStrip")).value_or(true);
}

void setShowMediaStrip(bool show)
{
    SettingsNotifier::write(QStringLiteral("showMediaStrip"), show);
}

bool showUnusedMedia()
{
    return storedBoolean(QStringLiteral("showUnusedMedia")).value_or(false);
}

void setShowUnusedMedia(bool show)
{
    SettingsNotifier::write(QStringLiteral("showUnusedMedia"), show);
}

QString componentLibraryFolder()
{
    const QVariant stored = QSettings().value(QStringLiteral("components.library"));
    if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())
        return stored.toString();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Ravelsund-Komponenten"));
}

bool shouldOpenLastSite()
{
    return storedBoolean(QStringLiteral("openLastSite")).value_or(true);
}

void applyAppearance(std::optional<Appearance> appearance)
{
    const Appearance chosen = appearance ? *appearance
                                         : appearanceFromString(QSettings().value(QStringLiteral("appearance")).toString())
                                               .value_or(Appearance::system);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The desktop's own palette, as it was before any appearance was forced.
    static const QPalette desktop = QApplication::palette();
    switch (chosen) {
    case Appearance::system:
        QApplication::setPalette(desktop);
        break;
    case Appearance::light:
        QApplication::setPalette(QApplication::style()->standardPalette());
        break;
    case Appearance::dark:
        QApplication::setPalette(darkPalette());
        break;
    }
}

} // namespace Ravelsund::AppSettings
