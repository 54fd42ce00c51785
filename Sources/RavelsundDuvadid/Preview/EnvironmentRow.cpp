#include "Preview/EnvironmentRow.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Platform/Launch.h"
#include "Platform/BusyIndicator.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QMimeData>
#include <QAbstractTextDocumentLayout>
#include <cmath>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace Ravelsund {

EnvironmentRow::EnvironmentRow(EnvironmentCheck::Item item, EnvironmentCheck *check, std::optional<QString> siteRoot,
                               QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_check(check), m_siteRoot(std::move(siteRoot))
{
    setObjectName(QStringLiteral("environmentRow-") + m_item.id);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);

    using Status = EnvironmentCheck::Status;
    QWidget *symbol = nullptr;
    if (m_item.status == Status::running) {
        symbol = new BusyIndicator(12, this);
    } else {
        SemanticColor colour = SemanticColor::secondaryText;
        switch (m_item.status) {
        case Status::ok:
            m_symbolName = QStringLiteral("checkmark.circle.fill");
            colour = SemanticColor::green;
            break;
        case Status::warning:
            m_symbolName = QStringLiteral("exclamationmark.triangle.fill");
            colour = SemanticColor::orange;
            break;
        case Status::error:
            m_symbolName = QStringLiteral("xmark.octagon.fill");
            colour = SemanticColor::red;
            break;
        default:
            m_symbolName = QStringLiteral("info.circle");
            break;
        }
        auto *icon = new QLabel(this);
        icon->setPixmap(SymbolIcon::icon(m_symbolName, SemanticColors::color(colour, palette())).pixmap(14, 14));
        icon->setFixedSize(16, 16);
        icon->setAlignment(Qt::AlignCenter);
        symbol = icon;
    }
    symbol->setAccessibleName(statusLabel());
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(m_item.title, this);
    texts->addWidget(title);
    if (!m_item.detail.isEmpty()) {
        m_detail = new QLabel(m_item.detail, this);
        m_detail->setWordWrap(true);
        m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_detail->setTextFormat(Qt::PlainText);
        QFont caption = m_detail->font();
        caption.setPixelSize(11);
        m_detail->setFont(caption);
        QPalette secondary = m_detail->palette();
        secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
        m_detail->setPalette(secondary);
        texts->addWidget(m_detail);
    }
    if (m_item.command && m_item.command->contains(u'\n')) {
        // Read-only text that wraps anywhere and is as tall as its lines: a
        // label breaks only at spaces and cuts an address off.
        m_commands = new QTextEdit(this);
        m_commands->setObjectName(QStringLiteral("commands"));
        m_commands->setReadOnly(true);
        m_commands->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_commands->setFrameShape(QFrame::NoFrame);
        m_commands->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_commands->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_commands->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_commands->viewport()->setAutoFillBackground(false);
        m_commands->setAutoFillBackground(false);
        m_commands->setFocusPolicy(Qt::ClickFocus);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        m_commands->setFont(mono);
        m_commands->document()->setDocumentMargin(0);
        m_commands->setPlainText(*m_item.command);
        m_commands->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        const auto fit = [commands = m_commands](const QSizeF &size) {
            commands->setFixedHeight(int(std::ceil(size.height())) + 2);
        };
        connect(m_commands->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, m_commands,
                fit);
        fit(m_commands->document()->size());
        texts->addWidget(m_commands);
    }
    row->addLayout(texts, 1);

    if (m_item.command) {
        m_copy = new QToolButton(this);
        m_copy->setAutoRaise(true);
        m_copy->setIcon(SymbolIcon::icon(QStringLiteral("doc.on.doc"), this));
        m_copy->setText(tr("Befehl kopieren"));
        m_copy->setAccessibleName(tr("Befehl kopieren"));
        m_copy->setToolTip(tr("Kopieren: %1").arg(*m_item.command));
        connect(m_copy, &QToolButton::clicked, this, [this, command = *m_item.command] {
            auto *data = new QMimeData;
            data->setText(command);
            QApplication::clipboard()->setMimeData(data);
            // A sign that it copied: a green tick and "Kopiert" for a
            // moment, then the button as before.
            m_copied = true;
            m_copy->setIcon(SymbolIcon::icon(QStringLiteral("checkmark"),
                                             SemanticColors::color(SemanticColor::green, palette())));
            m_copy->setAccessibleName(tr("Kopiert"));
            QToolTip::showText(m_copy->mapToGlobal(QPoint(0, m_copy->height())), tr("Kopiert"), m_copy);
            QTimer::singleShot(1500, m_copy, [this] {
                m_copied = false;
                m_copy->setIcon(SymbolIcon::icon(QStringLiteral("doc.on.doc"), this));
                m_copy->setAccessibleName(tr("Befehl kopieren"));
            });
        });
        row->addWidget(m_copy, 0, Qt::AlignVCenter);
    }
    if (m_item.fix && m_siteRoot && m_check) {
        m_fix = new QPushButton(*m_item.fix == EnvironmentCheck::Fix::npmInstall ? tr("Installieren")
                                                                                : QStringLiteral("astro sync"),
                                this);
        connect(m_fix, &QPushButton::clicked, this, [check = m_check, fix = *m_item.fix, root = *m_siteRoot] {
            if (check)
                launch(check, check->apply(fix, root), {});
        });
        connect(m_check, &EnvironmentCheck::fixingChanged, this, &EnvironmentRow::updateFixState);
        connect(m_check, &EnvironmentCheck::isRunningChanged, this, &EnvironmentRow::updateFixState);
        row->addWidget(m_fix, 0, Qt::AlignVCenter);
        updateFixState();
    }
}

QString EnvironmentRow::statusLabel() const
{
    switch (m_item.status) {
    case EnvironmentCheck::Status::running:
        return tr("wird geprüft");
    case EnvironmentCheck::Status::ok:
        return tr("in Ordnung");
    case EnvironmentCheck::Status::warning:
        return tr("Warnung");
    case EnvironmentCheck::Status::error:
        return tr("Fehler");
    case EnvironmentCheck::Status::info:
        break;
    }
    return tr("Hinweis");
}

QString EnvironmentRow::installWarning(const QString &command)
{
    return tr("„%1“ lädt die Pakete der Website aus der npm-Registry; ihre Installationsskripte laufen mit deinen "
              "Rechten. Nur bei Websites installieren, denen du vertraust.")
        .arg(command);
}

void EnvironmentRow::updateFixState()
{
    if (!m_fix || !m_check)
        return;
    const std::optional<QString> other = m_check->fixing() ? std::nullopt : m_check->blockingCommand();
    m_fix->setEnabled(!m_check->fixing() && !m_check->isRunning() && !other);
    if (other)
        m_fix->setToolTip(tr("Es läuft schon „%1“ in dieser Website.").arg(*other));
    else if (*m_item.fix == EnvironmentCheck::Fix::npmInstall)
        m_fix->setToolTip(installWarning(EnvironmentCheck::fixCommand(*m_item.fix, *m_siteRoot)));
    else
        m_fix->setToolTip(EnvironmentCheck::fixCommand(*m_item.fix, *m_siteRoot));
}

} // namespace Ravelsund
