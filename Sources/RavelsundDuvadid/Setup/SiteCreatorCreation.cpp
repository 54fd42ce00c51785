/*
 * Adapts the application's site creator to the small interface the wizard knows. create passes the
 * call on, both of the creator's signals become changed(), and state() and log() are read from the
 * creator at each call, so no copy can go stale.
 */
#include "Setup/SiteCreatorCreation.h"

#include "Setup/SiteCreator.h"

namespace Ravelsund {

SiteCreatorCreation::SiteCreatorCreation(std::stop_token stop, QObject *parent)
    : SiteCreation(parent), m_creator(std::make_shared<SiteCreator>())
{
    // Set before any creation can start, because the creator passes its token to each command it
    // runs.
    m_creator->setStopToken(std::move(stop));
    connect(m_creator.get(), &SiteCreator::stateChanged, this, &SiteCreation::changed);
    connect(m_creator.get(), &SiteCreator::logChanged, this, &SiteCreation::changed);
}

QCoro::Task<> SiteCreatorCreation::create(QString name, QString parent, bool keepSamples)
{
    // The local pointer lives in the coroutine, and nothing of this object is used after the wait,
    // so the wizard may be destroyed meanwhile.
    const std::shared_ptr<SiteCreator> creator = m_creator;
    // Without components and library the creator skips its components step.
    auto creation = creator->create(std::move(name), std::move(parent), keepSamples, {}, std::nullopt);
    co_await creation;
}

SiteCreation::State SiteCreatorCreation::state() const
{
    const SiteCreator::State &own = m_creator->state();
    // Fields that do not belong to the kind stay empty. The failed step and the tool's error line
    // are not passed on.
    State state;
    switch (own.kind) {
    case SiteCreator::State::Kind::idle:
        state.kind = State::Kind::idle;
        break;
    case SiteCreator::State::Kind::running:
        state.kind = State::Kind::running;
        state.stepTitle = SiteCreator::title(own.step);
        break;
    case SiteCreator::State::Kind::done:
        state.kind = State::Kind::done;
        state.folder = own.folder;
        break;
    case SiteCreator::State::Kind::failed:
        state.kind = State::Kind::failed;
        state.message = own.message;
        break;
    }
    return state;
}

QStringList SiteCreatorCreation::log() const
{
    return m_creator->log();
}

} // namespace Ravelsund
