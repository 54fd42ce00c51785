// The field form of an entry with 60 fields, nested lists of objects and
// dictionaries among them, in an offscreen window: building the form for a
// newly selected entry, and one keystroke in a field inside a list (the
// draft written, every row refreshed in place, the screen drawn).
#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/SiteModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

Field field(const QString &name, FieldKind kind, bool required = false)
{
    return Field(name, std::move(kind), required, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
}

// 60 top-level fields: texts, numbers, switches, choices, dates, three
// lists of objects, two lists of texts and two dictionaries.
CollectionSchema benchSchema()
{
    CollectionSchema schema;
    schema.name = QStringLiteral("bench");
    const std::vector<Field> linkFields{field("label", FieldKind::text(), true), field("href", FieldKind::text(), true),
                                        field("neu", FieldKind::boolean())};
    int n = 0;
    const auto add = [&](FieldKind kind) { schema.fields.push_back(field(QStringLiteral("f%1").arg(n++), kind)); };
    for (int i = 0; i < 35; ++i)
        add(FieldKind::text());
    for (int i = 0; i < 6; ++i)
        add(FieldKind::number());
    for (int i = 0; i < 5; ++i)
        add(FieldKind::boolean());
    for (int i = 0; i < 4; ++i)
        add(FieldKind::choice({"news", "reise", "technik"}));
    for (int i = 0; i < 3; ++i)
        add(FieldKind::date());
    for (int i = 0; i < 3; ++i)
        add(FieldKind::list(FieldKind::object(linkFields)));
    for (int i = 0; i < 2; ++i)
        add(FieldKind::list(FieldKind::text()));
    for (int i = 0; i < 2; ++i)
        add(FieldKind::dictionary(FieldKind::text()));
    return schema;
}

JSONValue::Object benchDraft(const CollectionSchema &schema)
{
    JSONValue::Object draft;
    for (const Field &f : schema.fields) {
        switch (f.kind.tag()) {
        case FieldKind::Tag::Text:
            draft[f.name] = QStringLiteral("Text von %1").arg(f.name);
            break;
        case FieldKind::Tag::Number:
            draft[f.name] = 2.5;
            break;
        case FieldKind::Tag::Boolean:
            draft[f.name] = true;
            break;
        case FieldKind::Tag::Choice:
            draft[f.name] = "reise";
            break;
        case FieldKind::Tag::Date:
            draft[f.name] = "2024-05-01";
            break;
        case FieldKind::Tag::List: {
            JSONValue::Array items;
            for (int i = 0; i < 5; ++i) {
                if (f.kind.element()->tag() == FieldKind::Tag::Object) {
                    JSONValue::Object item;
                    item[QStringLiteral("label")] = QStringLiteral("Seite %1").arg(i);
                    item[QStringLiteral("href")] = QStringLiteral("/");
                    items.emplace_back(std::move(item));
                } else
                    items.push_back(QStringLiteral("Wert %1").arg(i));
            }
            draft[f.name] = items;
            break;
        }
        case FieldKind::Tag::Dictionary:
            draft[f.name] = JSONValue::Object{{"de", "Hallo"}, {"en", "Hello"}, {"fr", "Bonjour"}};
            break;
        default:
            break;
        }
    }
    return draft;
}

struct Form
{
    std::shared_ptr<SiteModel> shared = SiteModel::create();
    SiteModel &model = *shared;
    FieldForm form{&model};

    Form()
    {
        const CollectionSchema schema = benchSchema();
        model.setSchemas({schema});
        model.setSidebarSelection(SidebarItem::collection("bench"));
        model.setDraft(benchDraft(schema));
        form.resize(360, 900);
        form.show();
        QApplication::processEvents();
    }
};

// Each iteration selects another entry of the collection: the rows are made
// anew, filled from the draft, laid out and drawn, and the event loop runs
// once as it does after every selection in the window (the previous form is
// deleted, pending layout requests are handled).
void BM_BuildForm(benchmark::State &state)
{
    Form f;
    int which = 0;
    for (auto _ : state) {
        f.model.setSelectedEntry(QStringLiteral("src/content/bench/e%1.md").arg(which++ % 2));
        f.form.grab();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_BuildForm)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInNestedField(benchmark::State &state)
{
    Form f;
    f.model.setSelectedEntry(QStringLiteral("src/content/bench/e.md"));
    QApplication::processEvents();
    // The model finds no file for the made-up entry: the draft is set again.
    f.model.setDraft(benchDraft(benchSchema()));
    QApplication::processEvents();
    FieldRow *list = f.form.row("f55");
    FieldRow *label = list ? list->findChild<FieldRow *>("label") : nullptr;
    if (!label) {
        state.SkipWithError("no nested row");
        return;
    }
    auto *edit = label->findChild<QPlainTextEdit *>();
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(edit, &press);
        f.form.grab();
    }
}
BENCHMARK(BM_KeystrokeInNestedField)->Unit(benchmark::kMillisecond);

} // namespace
