#include "model/jsonelementreader.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstring>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char *skipSpace(const char *p, const char *end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// Past the closing quote of the string that opens at p; null when it is not closed.
const char *stringEnd(const char *p, const char *end)
{
    for (++p; p < end; ++p) {
        if (*p == '\\') {
            if (++p == end)
                return nullptr;
        } else if (*p == '"') {
            return p + 1;
        }
    }
    return nullptr;
}

// Past the value that starts at p; null when it does not end. Only its extent is found here (the
// brackets counted without recursion, so that no nesting runs out of stack): whether it is sound
// JSON is for the parser to judge.
const char *valueEnd(const char *p, const char *end)
{
    if (p == end)
        return nullptr;
    if (*p == '"')
        return stringEnd(p, end);
    if (*p == '{' || *p == '[') {
        qsizetype depth = 0;
        while (p < end) {
            if (*p == '"') {
                p = stringEnd(p, end);
                if (!p)
                    return nullptr;
                continue;
            }
            if (*p == '{' || *p == '[')
                ++depth;
            else if ((*p == '}' || *p == ']') && --depth == 0)
                return p + 1;
            ++p;
        }
        return nullptr;
    }
    // A number or a literal runs to the next delimiter.
    const char *begin = p;
    while (p < end && !isSpace(*p) && *p != ',' && *p != ']' && *p != '}')
        ++p;
    return p == begin ? nullptr : p;
}

// The value of [begin, end) read alone; false when it is no sound JSON value.
bool parseValue(const char *begin, const char *end, QJsonValue &value)
{
    QByteArray wrapped;
    wrapped.reserve(end - begin + 2);
    wrapped.append('[').append(begin, end - begin).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return false;
    value = document.array().at(0);
    return true;
}

bool isSound(const char *begin, const char *end)
{
    QJsonValue ignored;
    return parseValue(begin, end, ignored);
}

// Finds the value under key in the object that opens at p and ends the body, checking the rest
// of the object: [found, foundEnd) is left empty when the key is missing.
bool findMember(const char *p, const char *end, QLatin1StringView key, const char *&found,
                const char *&foundEnd)
{
    found = foundEnd = nullptr;
    if (p == end || *p != '{')
        return false;
    p = skipSpace(p + 1, end);
    if (p < end && *p == '}')
        return skipSpace(p + 1, end) == end;
    while (p < end) {
        if (*p != '"')
            return false;
        const char *nameEnd = stringEnd(p, end);
        QJsonValue name;
        if (!nameEnd || !parseValue(p, nameEnd, name))
            return false;
        p = skipSpace(nameEnd, end);
        if (p == end || *p != ':')
            return false;
        p = skipSpace(p + 1, end);
        const char *valueBegin = p;
        p = valueEnd(p, end);
        if (!p)
            return false;
        if (name.toString() == key) {
            // The one that counts is read element by element later; one it replaces is checked.
            if (found && !isSound(found, foundEnd))
                return false;
            found = valueBegin;
            foundEnd = p;
        } else if (!isSound(valueBegin, p)) {
            return false;
        }
        p = skipSpace(p, end);
        if (p < end && *p == '}')
            return skipSpace(p + 1, end) == end;
        if (p == end || *p != ',')
            return false;
        p = skipSpace(p + 1, end);
    }
    return false;
}

} // namespace

QString JsonElementReader::tooManyText()
{
    return QCoreApplication::translate("JsonElementReader",
                                       "The list holds more than %L1 elements: it was refused.")
        .arg(MaxElements);
}

QString JsonElementReader::tooLargeElementText()
{
    return QCoreApplication::translate("JsonElementReader",
                                       "An element of the list is larger than %1 KiB: the list was "
                                       "refused.")
        .arg(MaxElementBytes / 1024);
}

bool JsonElementReader::read(const QByteArray &body, QLatin1StringView key, const Each &each,
                             QString *refusal)
{
    const auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    const char *p = body.constData();
    const char *end = p + body.size();
    // A byte order mark is skipped, as the parser does.
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    p = skipSpace(p, end);
    const char *arrayEnd = nullptr;
    if (key.isEmpty()) {
        arrayEnd = valueEnd(p, end);
        if (!arrayEnd || skipSpace(arrayEnd, end) != end)
            return false;
    } else if (!findMember(p, end, key, p, arrayEnd) || !p) {
        return false;
    }
    if (*p != '[')
        return false;
    p = skipSpace(p + 1, arrayEnd);
    if (p < arrayEnd && *p == ']')
        return p + 1 == arrayEnd;
    qsizetype count = 0;
    while (p < arrayEnd) {
        const char *elementEnd = valueEnd(p, arrayEnd);
        if (!elementEnd)
            return false;
        // Refused before the element is read: neither it nor the ones after it take memory.
        if (++count > MaxElements)
            return refuse(tooManyText());
        if (elementEnd - p > MaxElementBytes)
            return refuse(tooLargeElementText());
        QJsonValue element;
        if (!parseValue(p, elementEnd, element) || !each(element))
            return false;
        p = skipSpace(elementEnd, arrayEnd);
        if (p < arrayEnd && *p == ']')
            return p + 1 == arrayEnd;
        if (p == arrayEnd || *p != ',')
            return false;
        p = skipSpace(p + 1, arrayEnd);
    }
    return false;
}
