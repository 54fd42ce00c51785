#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

namespace Ravelsund {

// What the setup wizard needs of a site creator: start a creation and follow
// its state and output lines. The window hands the wizard one over the
// application's site creator.
class SiteCreation : public QObject
{
    Q_OBJECT
public:
    struct State
    {
        enum class Kind { idle, running, done, failed };
        Kind kind = Kind::idle;
        QString stepTitle; // running: the step's title
        QString folder;    // done: the new site's folder
        QString message;   // failed: why, in German

        friend bool operator==(const State &, const State &) = default;
    };

    using QObject::QObject;

    // Creates the site folder `parent`/slug of `name`; ends when the
    // creation has ended, with state() done or failed. Never throws.
    virtual QCoro::Task<> create(QString name, QString parent, bool keepSamples) = 0;
    virtual State state() const = 0;
    // The output lines so far, oldest first.
    virtual QStringList log() const = 0;

signals:
    // The state or the log changed.
    void changed();
};

} // namespace Ravelsund
