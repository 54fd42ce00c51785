#pragma once

#include <QString>

namespace Ravelsund {

// The phase of the hosting service's build that the status bar shows.
// Two unavailable phases are equal when their reasons are.
struct BuildPhase
{
    enum class Kind { unavailable, waiting, running, online, failed, notReported };

    Kind kind = Kind::waiting;
    QString reason; // only for unavailable

    static BuildPhase unavailable(QString reason) { return {Kind::unavailable, std::move(reason)}; }
    static BuildPhase waiting() { return {Kind::waiting, {}}; }
    static BuildPhase running() { return {Kind::running, {}}; }
    static BuildPhase online() { return {Kind::online, {}}; }
    static BuildPhase failed() { return {Kind::failed, {}}; }
    static BuildPhase notReported() { return {Kind::notReported, {}}; }

    // The short line of the status bar.
    QString text() const;
    // Its tooltip.
    QString help() const;
    // The symbol beside the line.
    QString symbol() const;

    friend bool operator==(const BuildPhase &, const BuildPhase &) = default;
};

} // namespace Ravelsund
