#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1StringView>

#include <functional>

// Reads the array of a list answer one element at a time. A whole document of a large site's
// camera list takes several times the answer's size (some 250 MB for the 43 MB list of 50,000
// cameras), on top of the objects read from it; read element by element, only the element at
// hand is held as JSON. The answer is judged as a whole document would be: any fault of its JSON,
// in an element or around them, makes it no list.
//
// A list is bounded by what it holds, not by its bytes alone: a list of more than MaxElements
// elements, or with an element of more than MaxElementBytes, is refused whole. The objects read
// from a list take memory by their count more than by their text (a camera of a few bytes of
// JSON is an object of about a kilobyte): a million tiny elements took the client to 2.7 GB.
// The largest sites have 200,000 cameras.
class JsonElementReader
{
public:
    static constexpr qsizetype MaxElements = 250000;
    static constexpr qsizetype MaxElementBytes = 256 * 1024;

    // Returns false to stop the reading, which then fails.
    using Each = std::function<bool(const QJsonValue &element)>;

    // Hands each element of the array under key in the body's object to each, in order; with an
    // empty key the body is the array itself. False when the body is no such JSON (the elements
    // before the fault have been handed over then), when each stopped, or when the list passes
    // a bound, with the operator's text of the bound passed in refusal. Of a key given twice the
    // last one counts, as in a whole document.
    static bool read(const QByteArray &body, QLatin1StringView key, const Each &each,
                     QString *refusal = nullptr);

    // The texts of a list refused for its bounds.
    static QString tooManyText();
    static QString tooLargeElementText();
};
