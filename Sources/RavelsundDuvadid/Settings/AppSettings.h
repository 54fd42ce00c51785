#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Ravelsund::AppSettings {

// How the application looks: as the desktop does, or forced light or dark.
enum class Appearance { system, light, dark };

QString toString(Appearance appearance);
std::optional<Appearance> appearanceFromString(const QString &raw);
// The German title the settings window shows.
QString title(Appearance appearance);

// "RavelsundDuvadid/Sicherungen" in the application data folder: one folder
// per site, each with one folder per opening. Empty when the data folder
// cannot be determined. Neither created nor checked.
QString backupsFolder();

// Removes the backups of openings older than the given days (the setting
// "backups.keepDays", 30 by default, when none is given; 0 or fewer keep
// everything) and site folders left empty. Returns how many backups of
// openings were removed. Never fails: what cannot be read or removed stays.
int pruneBackups(std::optional<int> olderThanDays = std::nullopt);
// The same as seen at another time (tests).
int pruneBackups(std::optional<int> olderThanDays, const QDateTime &now);

// The longest side imported images are scaled down to ("media.maxPixels",
// 2400 by default; 0 means no scaling and gives the largest integer).
qint64 maxImagePixels();

// The media strip under an entry's text ("showMediaStrip", on by default)
// and whether it lists unused files too ("showUnusedMedia", off).
bool showMediaStrip();
void setShowMediaStrip(bool show);
bool showUnusedMedia();
void setShowUnusedMedia(bool show);

// The folder of the component library: the stored "components.library",
// else "Ravelsund-Komponenten" in the Documents folder. Neither created nor
// checked.
QString componentLibraryFolder();

// Whether the last site is reopened at start ("openLastSite", true by
// default).
bool shouldOpenLastSite();

// Applies an appearance to the whole application (the setting "appearance"
// when none is given). Call after the application object exists.
void applyAppearance(std::optional<Appearance> appearance = std::nullopt);

} // namespace Ravelsund::AppSettings
