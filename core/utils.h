#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

class QObject;
class QSize;
class QWidget;

// JSON of a server reply: an empty object or array when the text is invalid or of the other kind.
QJsonObject jsonObject(const QByteArray &bytes);
QJsonArray jsonArray(const QByteArray &bytes);

// The whole file, or an empty array when it cannot be read.
QByteArray readFile(const QString &path);

QString capitalizeFirst(const QString &text);
QString escapeQuotes(const QString &text);
QString unescapeQuotes(const QString &text);

namespace Utils {

// The profile key that scales the interface's fonts ("InterfaceFontSize").
constexpr int InterfaceFontSizeKey = 21;

void centerWindow(QWidget *window = nullptr);
// Sizes a top-level window to `wanted`, no larger than what the screen of the active window (or
// the primary screen) leaves for it with its frame, and keeps that frame on the screen: a window
// not shown yet is centred there, a shown one is moved back onto it where it stood out.
void fitWindowToScreen(QWidget *window, const QSize &wanted);
void callLater(std::function<void()> callable, int delayMs = 0);
void invokeLater(QObject *receiver, const char *slot, int delayMs = 0);
void setScaledFont(QWidget *widget, int basePixelSize);

QString sizeText(qint64 bytes);
QString attachmentFileName(const QString &contentDisposition);
QString randomString(int length);
QString dateRangeText(const QDateTime &start, const QDateTime &end);
QString formatDateTime(const QDateTime &dateTime, const QString &format);

// The arguments come quoted for an Exec key; they are written as its string value (backslashes
// doubled, "%" made literal).
bool createDesktopShortcut(const QString &program, const QString &folder, const QString &name,
                           const QString &arguments, const QString &icon);

} // namespace Utils

namespace DateHelper {
QString humanString(const QDateTime &dateTime);
}
