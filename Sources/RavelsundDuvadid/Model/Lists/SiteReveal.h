#pragma once

#include <QString>

#include <optional>

namespace Ravelsund {

class SiteModel;

// Finding a site path in the window and in the file manager: an entry
// selected by its path (its collection or folder in the sidebar first),
// the site folder or the selection's file shown in the file manager. The
// window's model owns it (SiteModel::revealing()).
class SiteReveal
{
public:
    explicit SiteReveal(SiteModel &model);

    // Selects an entry by its site path: its collection (the one with the
    // deepest base folder that holds the path) or folder in the sidebar,
    // then the entry. Nothing for a path no loaded entry has.
    void reveal(const QString &path);
    // Shows the site folder in the file manager (nothing without a site).
    void showInFinder();
    // Shows the entry's file (the given one, else the selected entry) in the
    // file manager; without one, the selected collection's folder, and last
    // the site folder.
    void revealSelectionInFinder(const std::optional<QString> &entry = std::nullopt);

private:
    SiteModel &m_model;
};

} // namespace Ravelsund
