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

    // The formatted line without the trailing line feed; exposed for the log handler's tests.
    static std::string format(const char *file, int line, const char *function, int level,
                              const std::string &message, int errorNumber);

    void write(const char *file, int line, const char *function, int level,
               const std::string &message, int errorNumber) const;

    static Logger &instance();

private:
    Logger() = default;
};

#define OMV_LOG(level, message) Logger::log(__FILE__, __LINE__, __func__, (level), (message))
#define OMV_LOG_ERRNO(level, message, errorNumber)                                                 \
    Logger::log(__FILE__, __LINE__, __func__, (level), (message), (errorNumber))
