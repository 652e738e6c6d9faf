#include "logger.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <cstring>
#include <iomanip>
#include <sstream>

namespace {

const char *const LevelMarks[] = {":", ":", ":", "*", "!", "#"};
const int ErrorLevel = 3;

Q_LOGGING_CATEGORY(retryLines, "retry")

std::string fitted(const std::string &text, size_t width)
{
    std::string result = text.substr(0, width);
    result.resize(width, ' ');
    return result;
}

} // namespace

Logger::~Logger() = default;

Logger &Logger::instance()
{
    static Logger logger;
    return logger;
}

void Logger::log(const char *file, int line, const char *function, int level,
                 const std::string &message, int errorNumber)
{
    instance().write(file, line, function, level, message, errorNumber);
}

std::string Logger::format(const char *file, int line, const char *function, int level,
                           const std::string &message, int errorNumber)
{
    const std::string path = file ? file : "";
    const size_t slash = path.rfind('/');
    const std::string baseName = slash == std::string::npos ? path : path.substr(slash + 1);
    // A level outside the table is a caller's mistake; it is shown as an error.
    const char *mark = level >= 0 && level <= 5 ? LevelMarks[level] : LevelMarks[ErrorLevel];

    std::ostringstream out;
    out << fitted(baseName, 15) << ':' << std::setw(4) << line << " ["
        << fitted(function ? function : "", 15) << "] " << mark << ' ' << message;
    if (errorNumber != 0) {
        char buffer[256];
        // The GNU variant may return a static text instead of filling the buffer.
        const char *text = strerror_r(errorNumber, buffer, sizeof buffer);
        out << " : " << text << " (" << errorNumber << ')';
    }
    out << '\n';
    return out.str();
}

void Logger::logRetry(const char *file, int line, const char *function, const std::string &message)
{
    instance().write(file, line, function, ErrorLevel, message, 0, true);
}

void Logger::write(const char *file, int line, const char *function, int level,
                   const std::string &message, int errorNumber, bool retry) const
{
    std::string text = format(file, line, function, level, message, errorNumber);
    // The message handler ends every message with its own line feed: one more would add an
    // empty line to the log after each of the library's lines.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Errors stay in the application's log when its debug lines are left out.
    if (retry)
        qCWarning(retryLines, "%s", text.c_str());
    else if (level < 0 || level >= ErrorLevel)
        qWarning("%s", text.c_str());
    else
        qDebug("%s", text.c_str());
}
