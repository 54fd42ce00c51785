#include "Model/Document/DraftValidation.h"
#include "Model/Opening/SiteOpening.h"

#include "Model/OpenSite.h"
#include "Model/SiteModel.h"
#include "Model/Lists/ReferenceFields.h"

#include "EntryDocuments/EntryValidation.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/PoolRun.h"
#include "Foundation/SiteFiles.h"
#include "Model/Document/DocumentSession.h"
#include "SiteStructure/SiteRoutes.h"
#include "EntryDocuments/ReferenceCheck.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace Ravelsund {

namespace {

// How long the editor waits after the last edit before validating.
constexpr int validationDelayMs = 150;

} // namespace

DraftValidation::DraftValidation(SiteModel &model)
    : SitePart(model),
      m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(validationDelayMs);
    // The run starts first, so due() tells that one has begun.
    connect(m_timer, &QTimer::timeout, this, &DraftValidation::start);
    connect(m_timer, &QTimer::timeout, this, &DraftValidation::due);
    // Once a site is open, the schemas' validators are made in the
    // background, so the first check of an entry does not wait for them.
    connect(m_model.siteOpening(), &SiteOpening::infoChanged, this, [this] {
        if (!m_model.siteOpening()->info())
            warmValidators();
    });
    connect(&m_model, &SiteModel::schemasChanged, this, [this] {
        m_validatorsWarmed = false;
        if (!m_model.siteOpening()->info())
            warmValidators();
    });
}

DraftValidation::~DraftValidation() = default;

void DraftValidation::clear()
{
    m_timer->stop();
    apply({});
    updatePending();
}

void DraftValidation::schedule()
{
    // A run waiting in its pause is replaced; one already validating ends
    // and is then replaced by this one's results.
    m_timer->start();
    updatePending();
}

void DraftValidation::updatePending()
{
    const bool pending = m_timer->isActive() || m_runs > 0;
    writeEqual(this, m_pending, pending, &DraftValidation::pendingChanged);
}

void DraftValidation::apply(ValidationReport report)
{
    writeEqual(this, m_report.issues, std::move(report.issues), &DraftValidation::issuesChanged);
    writeEqual(this, m_report.warnings, std::move(report.warnings), &DraftValidation::warningsChanged);
    writeEqual(this, m_report.messages, std::move(report.messages), &DraftValidation::messagesChanged);
    writeEqual(this, m_report.bodyMessages, std::move(report.bodyMessages), &DraftValidation::bodyMessagesChanged);
}

void DraftValidation::start()
{
    // One run at a time per document; a run asked for meanwhile follows it.
    const std::shared_ptr<DocumentSession> session = m_model.openSite().session;
    if (session->validating) {
        session->validationQueued = true;
        return;
    }
    launch(this, run(session));
}

QCoro::Task<> DraftValidation::run(std::shared_ptr<DocumentSession> session)
{
    // Counted while it runs, so validationPending stays true until the
    // results are in.
    struct Running
    {
        QPointer<DraftValidation> validation;
        std::shared_ptr<DocumentSession> session;
        Running(DraftValidation *v, std::shared_ptr<DocumentSession> s) : validation(v), session(std::move(s))
        {
            session->validating = true;
            ++validation->m_runs;
            validation->updatePending();
        }
        ~Running()
        {
            session->validating = false;
            if (!validation)
                return;
            --validation->m_runs;
            validation->updatePending();
        }
    } running(this, session);

    do {
        session->validationQueued = false;
        co_await validateOnce(session);
    } while (session->validationQueued && session == m_model.openSite().session);
}

QCoro::Task<> DraftValidation::validateOnce(std::shared_ptr<DocumentSession> session)
{
    const std::shared_ptr<ScriptEngine> engine = m_model.sharedEngine();
    const std::optional<CollectionSchema> current = m_model.schema();
    // Only the values loaded for the selected entry are checked: until its
    // load ends the draft still holds the previous entry's.
    if (session != m_model.openSite().session || !session->loaded || !current || !engine || !m_model.selectedEntry()
        || !m_model.root())
        co_return;
    // The results belong to this draft: an edit, a load or another
    // selection made while they are computed drops them.
    const quint64 edits = session->edits;
    const auto stillThisDraft = [&] { return session == m_model.openSite().session && session->edits == edits; };
    const std::vector<Field> fields = current->fields;
    const JSONValue::Object draft = session->draft;

    ValidationResult result;
    try {
        result = co_await engine->validate(JSONValue(draft), current->raw);
    } catch (...) {
        // The next edit tries again; the messages shown stay.
        co_return;
    }
    if (!stillThisDraft())
        co_return;

    std::vector<ReferenceCheck::Finding> references;
    if (const std::optional<QString> collection = m_model.selectedCollection()) {
        const std::map<QString, QString> targets = m_model.source(*collection).references;
        std::map<QString, QSet<QString>> known;
        for (const auto &[field, target] : targets) {
            if (known.count(target) || !m_model.entries().count(target) || m_model.source(target).customIDs)
                continue;
            QSet<QString> ids;
            for (const ReferenceOption &option : m_model.references()->referenceOptions(target))
                ids.insert(option.id);
            known.emplace(target, std::move(ids));
        }
        references = ReferenceCheck::findings(fields, draft, targets, known);
    }

    // The checks of links and relative files look at the site's files: they
    // run in a pool job over values, beside the window.
    auto input = std::make_shared<EntryValidation::Input>();
    input->result = std::move(result);
    input->draft = draft;
    input->body = session->body;
    input->entryPath = m_model.selectedEntry();
    input->isDataEntry = m_model.isDataEntry();
    input->isDocumentEntry = m_model.isDocumentEntry();
    input->references = std::move(references);
    const QString root = *m_model.root();
    input->exists = [root](const QString &path) { return QFileInfo::exists(QDir(root).filePath(path)); };
    input->siblings = [root](const QString &folder) -> QStringList {
        if (!folder.isEmpty() && !SiteFiles::isConfinedRelative(folder))
            return {};
        return QDir(QDir(root).filePath(folder))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    };
    const std::shared_ptr<const SiteRoutes> routes = m_model.sharedRoutes();
    ValidationReport report;
    // Named before the await: g++ 12 destroys the captured copies of a lambda
    // made inside an awaited expression twice.
    QFuture<ValidationReport> checking = runInPool([input, routes] {
        EntryValidation::Input copy = *input;
        copy.routes = routes.get();
        return EntryValidation::report(copy);
    });
    try {
        report = co_await checking;
    } catch (...) {
        co_return;
    }
    if (!stillThisDraft())
        co_return;
    apply(std::move(report));
}

namespace {

// Has the script compile each schema's validator once.
QCoro::Task<> compileValidators(std::shared_ptr<ScriptEngine> engine, std::vector<JSONValue> raws)
{
    for (JSONValue &raw : raws) {
        try {
            co_await engine->validate(JSONValue(JSONValue::Object()), std::move(raw));
        } catch (...) {
            // A schema the script cannot use says so when an entry is checked.
        }
    }
}

} // namespace

void DraftValidation::warmValidators()
{
    const std::shared_ptr<ScriptEngine> engine = m_model.sharedEngine();
    if (m_validatorsWarmed || !engine || !m_model.root() || m_model.schemas().empty())
        return;
    m_validatorsWarmed = true;
    // The selected collection's schema first; the script keeps each
    // compiled validator by the schema's text.
    std::vector<JSONValue> raws;
    const std::optional<CollectionSchema> current = m_model.schema();
    if (current)
        raws.push_back(current->raw);
    for (const CollectionSchema &each : m_model.schemas()) {
        if (!current || each.name != current->name)
            raws.push_back(each.raw);
    }
    launch(this, compileValidators(engine, std::move(raws)));
}

} // namespace Ravelsund
