/*
 * Shows one collection's fields as a scrollable page that is rebuilt from the model's overview
 * instead of being updated in place. Model signals go through scheduleRefresh(), while a change of
 * collection rebuilds directly. The scroll area and the queued flag outlive the pages; the widgets
 * of a page belong to it and go with it.
 */
#include "Collections/CollectionFieldsView.h"

#include "Platform/SymbolIcon.h"
#include "Collections/CollectionWidgets.h"
#include "Model/SiteModel.h"
#include "Model/Lists/CollectionOverviews.h"
#include "ProjectModel/FieldKind.h"

#include <QFontDatabase>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Ravelsund {

using namespace CollectionWidgets;

CollectionFieldsView::CollectionFieldsView(SiteModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_scroll(pageScroll(this))
{
    setObjectName(QStringLiteral("collectionFields"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // These signals can change which fields a collection has or what they are; all of them lead to
    // the same rebuild.
    for (auto signal : {&SiteModel::rootChanged, &SiteModel::schemasChanged, &SiteModel::sourcesChanged})
        connect(m_model, signal, this, &CollectionFieldsView::scheduleRefresh);
    refresh();
}

void CollectionFieldsView::setCollection(const QString &name)
{
    // Choosing the same collection again keeps the current page.
    if (name == m_collection)
        return;
    m_collection = name;
    refresh();
}

// Works recursively: a list of choices a and b reads "Liste aus Auswahl: a, b". A reference gives
// just "Verweis" here, because a kind alone does not name its target; refresh() looks that up for
// the fields themselves.
QString CollectionFieldsView::describe(const FieldKind &kind)
{
    using Tag = FieldKind::Tag;
    switch (kind.tag()) {
    case Tag::Text:
        return tr("Text");
    case Tag::Number:
        return tr("Zahl");
    case Tag::Integer:
        return tr("Ganzzahl");
    case Tag::Boolean:
        return tr("Ja/Nein");
    case Tag::Date:
        return tr("Datum");
    case Tag::Reference:
        return tr("Verweis");
    case Tag::Choice:
        return tr("Auswahl: %1").arg(kind.choices().join(QStringLiteral(", ")));
    case Tag::List:
        // A list without a known element kind ends after "Liste aus" with an empty name instead of
        // following a null element.
        return tr("Liste aus %1").arg(kind.element() ? describe(*kind.element()) : QString());
    // Groups name their fields but do not describe them, which keeps the phrase short: title and
    // date give "Gruppe (title, date)".
    case Tag::Object: {
        QStringList names;
        for (const Field &field : kind.fields())
            names << field.name;
        return tr("Gruppe (%1)").arg(names.join(QStringLiteral(", ")));
    }
    case Tag::Dictionary:
        return tr("Wörterbuch aus %1").arg(kind.element() ? describe(*kind.element()) : QString());
    // What could not be classified shows the reason the kind carries.
    case Tag::Unknown:
        return kind.reason();
    }
    return QString();
}

// Passes the queued flag along with the rebuild; refresh() clears that flag again.
void CollectionFieldsView::scheduleRefresh()
{
    scheduleOnce(this, m_refreshQueued, [this] { refresh(); });
}

void CollectionFieldsView::refresh()
{
    // Cleared before the work, also when refresh() is called directly, so that a later signal can
    // queue another run.
    m_refreshQueued = false;
    const std::optional<CollectionOverview> overview =
        m_collection.isEmpty() ? std::nullopt : m_model->overviews()->overview(m_collection, true);
    // Read before the old page is taken out, because the scroll range changes with the page.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // takeWidget() hands ownership back to the caller, so the old page must be deleted here.
    // Deleting it later lets event handlers still running in it finish.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("collectionFieldsPage"));
    m_scroll->setWidget(page);
    // Without a collection or an overview the area keeps the empty page just set, so no fields of
    // the former collection remain.
    if (!overview)
        return;
    auto *column = new QVBoxLayout(page);
    // The header stands level with the one of the overview beside it.
    column->setContentsMargins(24, 16, 24, 20);
    column->setSpacing(8);
    QBoxLayout *rows = section(tr("Felder von „%1“").arg(m_collection), column, page);
    // Row widgets are created as children of the card, the widget that holds the layout returned
    // by section().
    QWidget *card = rows->parentWidget();
    if (overview->fields.empty()) {
        auto *none = new QLabel(tr("Das Schema nennt keine Felder."), card);
        none->setObjectName(QStringLiteral("noFields"));
        colour(none, SemanticColor::secondaryText);
        rows->addWidget(none);
    }
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    const CollectionSource &src = overview->source;
    // Separators stand between rows only: three fields get two lines, one field gets none.
    bool first = true;
    for (const Field &field : overview->fields) {
        if (!first)
            rows->addWidget(rowSeparator(card));
        first = false;
        auto *row = new QWidget(card);
        // The field name is part of the object name, so a single row can be found by it.
        row->setObjectName(QStringLiteral("field:") + field.name);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto *name = new QLabel(field.name, row);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(mono);
        line->addWidget(name);
        if (field.required) {
            QLabel *required = caption(tr("Pflicht"), row, SemanticColor::orange);
            required->setObjectName(QStringLiteral("required"));
            required->setWordWrap(false);
            line->addWidget(required);
        }
        // The source may have no set of image fields; then no row gets the photo symbol.
        if (src.imageFields && src.imageFields->count(field.name)) {
            auto *photo = new QLabel(row);
            photo->setObjectName(QStringLiteral("image"));
            // A pixmap does not tell its symbol's name, so the name is kept as a property beside
            // it.
            photo->setProperty("symbol", QStringLiteral("photo"));
            photo->setPixmap(SymbolIcon::icon(QStringLiteral("photo"),
                                              SemanticColors::color(SemanticColor::secondaryText, palette()))
                                 .pixmap(13, 13));
            photo->setToolTip(tr("Bildfeld (image())"));
            line->addWidget(photo);
        }
        line->addStretch(1);
        QString value;
        // Direct references name their target from the source's map. A field absent from it reads
        // "Verweis auf ?".
        if (field.kind.tag() == FieldKind::Tag::Reference) {
            const auto target = src.references.find(field.name);
            value = tr("Verweis auf %1").arg(target != src.references.end() ? target->second : QStringLiteral("?"));
        } else {
            value = describe(field.kind);
        }
        auto *kind = new QLabel(value, row);
        kind->setObjectName(QStringLiteral("kind"));
        // Choices and reasons come from the schema, so characters such as < must appear as written
        // and not as rich text.
        kind->setTextFormat(Qt::PlainText);
        kind->setWordWrap(true);
        kind->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        colour(kind, SemanticColor::secondaryText);
        line->addWidget(kind, 1);
        rows->addWidget(row);
    }
    column->addWidget(pageFooter(
        tr("Aus .astro/collections/%1.schema.json (von astro sync). Ändern in der Definition; danach astro sync.")
            .arg(m_collection),
        page));
    column->addStretch(1);
    // Puts the reader back at the former offset, as far as the scroll bar's current range allows.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

} // namespace Ravelsund
