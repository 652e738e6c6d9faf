#pragma once

#include <cstdarg>
#include <mutex>

// Serialises FFmpeg's one-time set-up and every codec open and close of the library's decoders.
std::mutex &ffmpegMutex();

// One-time FFmpeg set-up (network layer, log level, log callback); safe to call any number of
// times.
void FfmpegInit();

// FFmpeg's log callback: hands FFmpeg's own messages to the library log.
void FfmpegLog(void *context, int level, const char *format, va_list arguments);
