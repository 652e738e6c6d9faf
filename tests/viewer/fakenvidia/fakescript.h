#pragma once

// What the stand-in libraries share: failures a test scripts per entry point, and a record of
// the calls that the test reads back. Each library holds one instance; every operation may be
// called from any thread.

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class FakeScript
{
public:
    // The entry returns result on `times` calls (-1: on every call) after `skip` successful ones.
    void setFailure(const char *entry, int result, int skip, int times)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures[entry] = Failure{result, skip, times};
    }

    // Counts the call and returns the scripted result, 0 when the call is to succeed.
    int enter(const char *entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls[entry];
        auto it = m_failures.find(entry);
        if (it == m_failures.end())
            return 0;
        Failure &failure = it->second;
        if (failure.skip > 0) {
            --failure.skip;
            return 0;
        }
        if (failure.times == 0)
            return 0;
        if (failure.times > 0)
            --failure.times;
        return failure.result;
    }

    void record(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[512];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(line);
    }

    // The recorded lines, one per call, each ended by a line feed. The text stays valid until
    // the next call of log or reset.
    const char *log()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text.clear();
        for (const std::string &line : m_lines)
            m_text += line + '\n';
        return m_text.c_str();
    }

    int calls(const char *entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_calls.find(entry);
        return it == m_calls.end() ? 0 : it->second;
    }

    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures.clear();
        m_calls.clear();
        m_lines.clear();
    }

private:
    struct Failure
    {
        int result;
        int skip;
        int times;
    };

    std::mutex m_mutex;
    std::map<std::string, Failure> m_failures;
    std::map<std::string, int> m_calls;
    std::vector<std::string> m_lines;
    std::string m_text;
};
