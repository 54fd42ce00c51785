#pragma once

#include <QCoroTask>

#include <memory>

namespace Ravelsund {

class DocumentSession;

// The wait for a document session's saves, shared by everything that must
// not act on the document's file while the window writes it (settling the
// document, changing the trash).
namespace DocumentSaves {

// Ends when the save that runs or waits in the session's queue has ended: a
// waiting save runs after the running one, so its end is the end of both.
// Ends at once when none runs.
QCoro::Task<> settled(std::shared_ptr<DocumentSession> session);

} // namespace DocumentSaves

} // namespace Ravelsund
