#pragma once

#include <stop_token>

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace Ravelsund::ACPAgent {

// The Agent Client Protocol agent the application runs: one npm package in
// one version, installed once from the lockfile the application ships into a
// folder of its data folder, never fetched at the moment it is started.

// The package, and the one version everything else names.
QString packageName();
QString version();
// The oldest Node.js major version the package runs on.
int requiredNodeMajor();

// The setting that moves the agent's folder, and the folder itself
// (default "RavelsundDuvadid/Agent" in the data folder).
QString folderSettingsKey();
QString folder();

// The bundled package.json and package-lock.json; empty when the bundle
// lacks them.
QString bundledManifest();
QString bundledLockfile();

// The package's own program below a folder.
QString program(const QString &folder);
// The folder holds exactly the bundled lockfile and the installed program.
bool isInstalled(const QString &folder);

// The major version of a "node --version" line ("v22.3.0" → 22); 0 when the
// line is none.
int nodeMajor(const QString &versionLine);

struct InstallResult
{
    int status = 0;
    QStringList lastLines; // the last 8 output lines
};

// Copies the bundled manifest and lockfile into the folder and runs
// "npm ci --no-audit --no-fund" there in the agent's environment (none of
// the application's tokens). A failed install leaves no lockfile behind, so
// the next prompt asks again. Throws FileError when the files cannot be
// copied. A stop request ends the install.
QCoro::Task<InstallResult> install(QString folder, std::stop_token stop = {});

} // namespace Ravelsund::ACPAgent
