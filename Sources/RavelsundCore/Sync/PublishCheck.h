#pragma once

#include "Sync/PublishProblem.h"
#include "Sync/SiteSync.h"

#include <QSet>
#include <QString>
#include <memory>
#include <vector>

namespace Ravelsund {

class GitTree;
class ScriptEngine;
struct CollectionSchema;

// The check before the draft goes live: what in the files about to be
// published would break the site. Entry files and data files that cannot be
// parsed, values that violate their collection's schema, and relative file
// references that lead nowhere. Every problem blocks the publication.
//
// It reads the site as the commit that will be pushed holds it, not as the
// working folder has it: what is checked is exactly what goes live. The
// collections decide what is read; `changed` (the paths the publication adds,
// modifies or deletes) decides what is reported: changed files are parsed,
// validated and checked; an unchanged entry is reported only for a link to a
// file this publication removes.
namespace PublishCheck {

// `site` is the tree of the commit to publish; `schemas` the site's
// collection schemas (their name and raw schema are read). A script call
// that fails affects only its own file or entry; only an engine that cannot
// work at all ends the check with its error (the ScriptError its start
// failed with, or CancellationError when it went meanwhile), so a broken
// engine never lets a publication pass unchecked. Blocks on the script
// engine: it must not run on the GUI thread or on the engine's own.
std::vector<PublishProblem> run(const GitTree &site, const QSet<QString> &changed,
                                const std::vector<CollectionSchema> &schemas, ScriptEngine &engine);

// The check as the preflight of a publication (SiteRepository::publishLive):
// bound to the site's schemas and script engine, it checks the commit the
// publication is about to push.
SiteSync::Preflight preflight(std::vector<CollectionSchema> schemas, std::shared_ptr<ScriptEngine> engine);

} // namespace PublishCheck

} // namespace Ravelsund
