#pragma once

#include <QString>

// The sites the benchmarks of the window's Git road work on.
namespace BenchmarkSites {

// The text of entry `i` of the generated blog; a `version` of 0 or more
// marks a later version of it.
QString blogEntry(int i, int version = -1);

// A blog of `entries` entries generated at `folder`, one page showing them
// all; the site's folder.
QString generatedBlog(const QString &folder, int entries);

// The fixture blog copied to `site` (made when missing) with its generated
// collection schemas, without node_modules; whether it was copied.
bool fixtureBlog(const QString &site);

} // namespace BenchmarkSites
