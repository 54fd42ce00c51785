#include "Model/SiteModel.h"
#include "Model/OpenSite.h"

#include "EntryDocuments/EntryValidation.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/PoolRun.h"
#include "Foundation/SiteFiles.h"
#include "Model/DocumentSession.h"
#include "SiteStructure/SiteRoutes.h"
#include "EntryDocuments/ReferenceCheck.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace Ravelsund {

QStringList SiteModel::siteFiles(const QString &folder) const
{
    if (!m_root || (!folder.isEmpty() && !SiteFiles::isConfinedRelative(folder)))
        return {};
    return QDir(QDir(*m_root).filePath(folder))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QString SiteModel::located(const QString &path, const QString &message, const QStringList &extra)
{
    return EntryValidation::located(path, message, extra);
}

void SiteModel::scheduleValidation()
{
    // A run waiting in its pause is replaced; one already validating ends
    // and is then replaced by this one's results.
    m_validationTimer->start();
    updateValidationPending();
}

void SiteModel::updateValidationPending()
{
    const bool pending = m_validationTimer->isActive() || m_validationRuns > 0;
    writeEqual(m_validationPending, pending, &SiteModel::validationPendingChanged);
}

void SiteModel::applyValidation(ValidationReport report)
{
    if (m_validation.issues != report.issues) {
        m_validation.issues = std::move(report.issues);
        emit issuesChanged();
    }
    if (m_validation.warnings != report.warnings) {
        m_validation.warnings = std::move(report.warnings);
        emit warningsChanged();
    }
    if (m_validation.messages != report.messages) {
        m_validation.messages = std::move(report.messages);
        emit messagesChanged();
    }
    if (m_validation.bodyMessages != report.bodyMessages) {
        m_validation.bodyMessages = std::move(report.bodyMessages);
        emit bodyMessagesChanged();
    }
}

void SiteModel::startValidation()
{
    // One run at a time per document; a run asked for meanwhile follows it.
    const std::shared_ptr<DocumentSession> session = m_open->session;
    if (session->validating) {
        session->validationQueued = true;
        return;
    }
    launch(runValidation(session));
}

QCoro::Task<> SiteModel::runValidation(std::shared_ptr<DocumentSession> session)
{
    // Counted while it runs, so validationPending stays true until the
    // results are in.
    struct Running
    {
        QPointer<SiteModel> model;
        std::shared_ptr<DocumentSession> session;
        Running(SiteModel *m, std::shared_ptr<DocumentSession> s) : model(m), session(std::move(s))
        {
            session->validating = true;
            ++model->m_validationRuns;
            model->updateValidationPending();
        }
        ~Running()
        {
            session->validating = false;
            if (!model)
                return;
            --model->m_validationRuns;
            model->updateValidationPending();
        }
    } running(this, session);

    do {
        session->validationQueued = false;
        co_await validateOnce(session);
    } while (session->validationQueued && session == m_open->session);
}

QCoro::Task<> SiteModel::validateOnce(std::shared_ptr<DocumentSession> session)
{
    const std::shared_ptr<ScriptEngine> engine = m_engine;
    const std::optional<CollectionSchema> current = schema();
    // Only the values loaded for the selected entry are checked: until its
    // load ends the draft still holds the previous entry's.
    if (session != m_open->session || !session->loaded || !current || !engine || !m_open->selectedEntry || !m_root)
        co_return;
    // The results belong to this draft: an edit, a load or another
    // selection made while they are computed drops them.
    const quint64 edits = session->edits;
    const auto stillThisDraft = [&] { return session == m_open->session && session->edits == edits; };
    const std::vector<Field> fields = current->fields;
    const JSONValue::Object draft = m_open->session->draft;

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
    if (const std::optional<QString> collection = selectedCollection()) {
        const std::map<QString, QString> targets = source(*collection).references;
        std::map<QString, QSet<QString>> known;
        for (const auto &[field, target] : targets) {
            if (known.count(target) || m_entries->find(target) == m_entries->end() || source(target).customIDs)
                continue;
            QSet<QString> ids;
            for (const ReferenceOption &option : referenceOptions(target))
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
    input->body = m_open->session->body;
    input->entryPath = m_open->selectedEntry;
    input->isDataEntry = isDataEntry();
    input->isDocumentEntry = isDocumentEntry();
    input->references = std::move(references);
    const QString root = *m_root;
    input->exists = [root](const QString &path) { return QFileInfo::exists(QDir(root).filePath(path)); };
    input->siblings = [root](const QString &folder) -> QStringList {
        if (!folder.isEmpty() && !SiteFiles::isConfinedRelative(folder))
            return {};
        return QDir(QDir(root).filePath(folder))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    };
    const std::shared_ptr<const SiteRoutes> routes = m_routes;
    ValidationReport report;
    // Named before the await: a lambda made inside a co_await expression
    // is not safe with every compiler.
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
    applyValidation(std::move(report));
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

void SiteModel::warmValidators()
{
    const std::shared_ptr<ScriptEngine> engine = m_engine;
    if (m_validatorsWarmed || !engine || !m_root || m_schemas->empty())
        return;
    m_validatorsWarmed = true;
    // The selected collection's schema first; the script keeps each
    // compiled validator by the schema's text.
    std::vector<JSONValue> raws;
    const std::optional<CollectionSchema> current = schema();
    if (current)
        raws.push_back(current->raw);
    for (const CollectionSchema &each : *m_schemas) {
        if (!current || each.name != current->name)
            raws.push_back(each.raw);
    }
    launch(compileValidators(engine, std::move(raws)));
}

} // namespace Ravelsund
