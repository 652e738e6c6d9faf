#include "textroom.h"

#include "core/appstate.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <algorithm>

namespace {

// The text as drawn: without its mnemonic marks.
QString shownText(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x01), QLatin1Char('&'));
    return text;
}

// The arrow that a tool button with a menu draws inside its own frame, when its style shows one.
int menuArrow(const QToolButton *button)
{
    if (!button->menu() || button->popupMode() != QToolButton::InstantPopup)
        return 0;
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.features = QStyleOptionToolButton::HasMenu;
    return button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
}

QString entry(const QWidget *widget, const QString &text, int advance, int room)
{
    return QStringLiteral("%1 \"%2\": text %3 px, room %4 px")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text)
        .arg(advance)
        .arg(room);
}

} // namespace

namespace TextRoom {

QStringList clipped(const QWidget *root)
{
    QStringList found;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root) || widget->width() <= 0)
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            const QString text = label->text();
            if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text) || text.contains(QLatin1Char('\n')))
                continue;
            const int advance = label->fontMetrics().horizontalAdvance(text);
            // What the label adds around its text in its size hint is its frame, margins and indent.
            const int chrome = label->sizeHint().width() - advance;
            const int room = label->width() - chrome;
            if (advance > room)
                found << entry(widget, text, advance, room);
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            const QString text = shownText(button->text());
            if (text.trimmed().isEmpty())
                continue;
            const auto *tool = qobject_cast<const QToolButton *>(button);
            if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            // A glyph of the icon font is an icon: its button has the width the look fixes for
            // icons, narrower than the size hint of a text.
            if (text.size() == 1 && button->font().family() == AppState::iconFont(13).family())
                continue;
            const int advance = button->fontMetrics().horizontalAdvance(text);
            // The style's padding, frame and icon around the text, as its size hint counts them;
            // a tool button's hint also pads its text with a space on each side, which the text
            // does not need (a button given a fixed width draws it whole without them).
            int chrome = button->sizeHint().width() - advance;
            if (tool)
                chrome -= 2 * button->fontMetrics().horizontalAdvance(QLatin1Char(' '));
            int room = button->width() - chrome;
            // A pop-up tool button draws its arrow over its padding: what the padding lacks comes
            // out of the text's room.
            if (tool)
                room -= std::max(0, menuArrow(tool) - chrome);
            if (advance > room)
                found << entry(widget, text, advance, room);
        }
    }
    return found;
}

} // namespace TextRoom
