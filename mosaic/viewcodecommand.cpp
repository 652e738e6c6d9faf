/*
 * Collects the characters of a view-code command one key at a time and splits the finished text
 * into numbers. append() keeps the text well-formed as it grows, while parse() is independent of
 * it and takes any string.
 */
#include "mosaic/viewcodecommand.h"

#include <QStringList>

namespace {

int number(const QString &part)
{
    bool ok = false;
    const int value = part.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

bool ViewCodeCommand::append(QChar key)
{
    // isDigit() also accepts the digits of other scripts, which the ASCII bound keeps out.
    if (key.isDigit() && key.unicode() < 0x80) {
        m_text.append(key);
        return true;
    }
    if (key == QLatin1Char('-') && !m_text.contains(QLatin1Char('-')) && !m_text.contains(QLatin1Char('+'))) {
        m_text.append(key);
        return true;
    }
    if (key == QLatin1Char('+') && m_text.isEmpty()) {
        m_text.append(key);
        return true;
    }
    return false;
}

ViewCodeCommand::Target ViewCodeCommand::parse(const QString &text)
{
    Target target;
    target.plus = text.startsWith(QLatin1Char('+'));
    if (target.plus) {
        target.object = number(text.mid(1));
        return target;
    }
    const QStringList parts = text.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    // "12-3" gives object 12 and screen 3, "12" leaves the screen at 0, and "-3" has an empty
    // first part and so object 0.
    target.object = number(parts.value(0));
    if (parts.size() >= 2)
        target.screen = number(parts.at(1));
    return target;
}
