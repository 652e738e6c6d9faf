#pragma once

#include <string>

// The viewer library's single logging entry. Lines go to the Qt log, errors as warnings and the
// rest as debug lines, where the application's message handler writes them into the program's
// log file.
class Logger
{
public:
    virtual ~Logger();

    // Level 0: FFmpeg's own messages, 1: information, 3: errors. errorNumber 0 adds no system error.
    static void log(const char *file, int line, const char *function, int level,
                    const std::string &message, int errorNumber = 0);
    // An error that tells an attempt made again after a failure already logged (a server that
    // still cannot be reached). It goes to the Qt log in the category "retry", whose repeats the
    // application may hold back.
    static void logRetry(const char *file, int line, const char *function, const std::string &message);

    // The formatted line without the trailing line feed; exposed for the log handler's tests.
    static std::string format(const char *file, int line, const char *function, int level,
                              const std::string &message, int errorNumber);

    void write(const char *file, int line, const char *function, int level,
               const std::string &message, int errorNumber, bool retry = false) const;

    static Logger &instance();

private:
    Logger() = default;
};

#define OMV_LOG(level, message) Logger::log(__FILE__, __LINE__, __func__, (level), (message))
#define OMV_LOG_RETRY(message) Logger::logRetry(__FILE__, __LINE__, __func__, (message))
#define OMV_LOG_ERRNO(level, message, errorNumber)                                                 \
    Logger::log(__FILE__, __LINE__, __func__, (level), (message), (errorNumber))
