#pragma once

#include "Model/Lists/EntryListing.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace Ravelsund {

// What the entry lists made of each glob entry at the site's last reading,
// under the file's absolute path with the version of the reading it was made
// from: reading the lists again, an entry whose file is unchanged is neither
// unpacked nor digested anew. Only what the last reading found is held, so
// entries gone from the site go from here too.
class EntryDigests
{
public:
    // What a collection's digests depend on besides the files themselves.
    static QString context(const EntryListing::Site &site, const EntryListing::Collection &collection);

    // The version each file's digest was made from, 0 where none is kept
    // for that context.
    std::vector<quint64> versions(const std::vector<EntryReader::File> &files, const QString &context) const;

    // The digest kept for the file at that version, or nothing. A reading
    // moves it out (each file's at most once, on any thread): what it
    // digests replaces this whole anyway.
    EntryListing::Digest *find(const QString &absolute, quint64 version, const QString &context);

    // Keeps the digests of one part, made from readings of these versions
    // (0: not kept, the file could not be read).
    void keep(const std::vector<EntryReader::File> &files, const std::vector<quint64> &versions, const QString &context,
              const std::vector<EntryListing::Digest> &digests);

    // How many files' digests are kept.
    qsizetype size() const { return m_files.size(); }

    // What the reading that made these digests was made from.
    const std::optional<EntryListing::Basis> &basis() const { return m_basis; }
    void setBasis(EntryListing::Basis basis) { m_basis = std::move(basis); }

private:
    struct Kept
    {
        quint64 version = 0;
        QString context;
        EntryListing::Digest digest;
    };
    QHash<QString, Kept> m_files;
    std::optional<EntryListing::Basis> m_basis;
};

} // namespace Ravelsund
