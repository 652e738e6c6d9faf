/*
 * Sets FFmpeg up once per process and routes its messages to the library log. The flag is read and
 * written under ffmpegMutex(), so concurrent first calls initialise only once.
 */
#include "ffmpeginit.h"

#include "logger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {
bool ffmpegInitialised = false;
thread_local int ffmpegLogThread = 0;
} // namespace

std::mutex &ffmpegMutex()
{
    static std::mutex mutex;
    return mutex;
}

void FfmpegInit()
{
    std::lock_guard<std::mutex> lock(ffmpegMutex());
    if (ffmpegInitialised)
        return;
    avformat_network_init();
    av_log_set_level(AV_LOG_FATAL);
    av_log_set_callback(FfmpegLog);
    ffmpegInitialised = true;
}

void FfmpegLog(void *context, int level, const char *format, va_list arguments)
{
    // FFmpeg's levels grow as severity falls, so larger values than the configured one are
    // discarded.
    if (av_log_get_level() < level)
        return;

    char buffer[4096];
    size_t used = 0;
    buffer[0] = '\0';
    // FFmpeg contexts that log start with a pointer to their AVClass.
    AVClass *avClass = context ? *static_cast<AVClass **>(context) : nullptr;
    if (avClass) {
        const int written
            = snprintf(buffer, sizeof buffer, "[%d] [%s @ %p] ", ffmpegLogThread,
                       avClass->item_name ? avClass->item_name(context) : "", context);
        // snprintf returns the length it wanted: 5000 would be cut to 4095, keeping the message
        // offset inside the buffer.
        used = written < 0 ? 0 : std::min(size_t(written), sizeof buffer - 1);
    }
    va_list copy;
    va_copy(copy, arguments);
    vsnprintf(buffer + used, sizeof buffer - used, format, copy);
    va_end(copy);

    size_t length = strlen(buffer);
    if (length > 0 && buffer[length - 1] == '\n')
        buffer[--length] = '\0';

    Logger::log(__FILE__, __LINE__, "FfmpegLog", level > AV_LOG_ERROR ? 0 : 3, buffer);
}
