#include "textroom.h"

#include "core/appstate.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QHeaderView>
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

// The measure is what the text needs of the room: its advance, or the height of its lines.
QString entry(const QWidget *widget, const QString &text, int need, int room,
              const QString &measure = QStringLiteral("text"))
{
    return QStringLiteral("%1 \"%2\": %3 %4 px, room %5 px")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text, measure)
        .arg(need)
        .arg(room);
}

// The widest line of a plain text, and the height of all its lines.
QSize linesSize(const QFontMetrics &metrics, const QString &text)
{
    int width = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    return {width, int(text.count(QLatin1Char('\n')) + 1) * metrics.lineSpacing()};
}

QStringList clippedLabel(const QLabel *label)
{
    const QString text = label->text();
    if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text))
        return {};
    const QSize advance = linesSize(label->fontMetrics(), text);
    // What the label adds around its text in its size hint is its frame, margins and indent.
    const QSize chrome = label->sizeHint() - advance;
    const QSize room = label->size() - chrome;
    QStringList found;
    if (advance.width() > room.width())
        found << entry(label, text, advance.width(), room.width());
    // Lines beyond the first fall off a label that is too low for them.
    if (text.contains(QLatin1Char('\n')) && advance.height() > room.height())
        found << entry(label, text, advance.height(), room.height(), QStringLiteral("lines"));
    return found;
}

// A horizontal header's section labels against the room the style leaves them in their sections.
QStringList clippedSections(const QHeaderView *header)
{
    QStringList found;
    const QAbstractItemModel *model = header->model();
    if (!model || header->orientation() != Qt::Horizontal)
        return found;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect = QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
        option.section = section;
        option.text = text;
        option.orientation = Qt::Horizontal;
        option.textAlignment = header->defaultAlignment();
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
            option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                     : QStyleOptionHeader::SortUp;
        const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
        const int advance = header->fontMetrics().horizontalAdvance(text);
        if (advance > room)
            found << entry(header, text, advance, room);
    }
    return found;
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
            found << clippedLabel(label);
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
        } else if (const auto *header = qobject_cast<const QHeaderView *>(widget)) {
            found << clippedSections(header);
        }
    }
    return found;
}

} // namespace TextRoom
