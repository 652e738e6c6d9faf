#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// Reads the text a user sees in a grab of the screen with the OCR tool tesseract, as a user
// reads it: a row's label, a camera's name burnt into its picture. The grab is made dark on
// light first, which the tool reads best; the boxes are those of the grab.
namespace ScreenText {

enum class Ink {
    // The client's own text, light on its dark ground: enlarged, every shade kept.
    Widgets,
    // A label burnt into a camera's picture, white on a box over the picture: only the white
    // is kept, which the colours of the picture around it would otherwise drown.
    Picture,
};

struct Word
{
    QString text;
    QRect box;
    int line = 0; // words of one line of text share it
};

// The words of the image; empty, with `error`, when the tool does not run.
QList<Word> words(const QImage &image, Ink ink, QString *error = nullptr);
// The words' text, joined by spaces.
QString text(const QList<Word> &words);
// The box of the words of one line that read `phrase`, ignoring case and punctuation; null
// when no line reads it.
QRect find(const QList<Word> &words, const QString &phrase);

} // namespace ScreenText
