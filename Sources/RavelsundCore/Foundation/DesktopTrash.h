#pragma once

class QFile;

namespace Ravelsund::DesktopTrash {

// Moves the file or folder to the desktop's trash (QFile::moveToTrash),
// after making the data folder that holds the home trash when it is missing:
// without it Qt would take the working folder as the trash and leave
// "files" and "info" there. False when it was not moved; the file's
// errorString() says why.
bool moveToTrash(QFile &file);

} // namespace Ravelsund::DesktopTrash
