/*
 * Points a standard descriptor at an unnamed temporary file and keeps a duplicate of the original
 * to restore, flushing stdio before each switch so that buffered text lands on the right side.
 */
#include "stdstreamcapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

StdStreamCapture::StdStreamCapture(int fd) : m_fd(fd)
{
    char path[] = "/tmp/omstreamXXXXXX";
    m_file = mkstemp(path);
    if (m_file < 0)
        return;
    unlink(path);
    std::fflush(nullptr);
    m_saved = dup(m_fd);
    dup2(m_file, m_fd);
}

StdStreamCapture::~StdStreamCapture()
{
    if (m_file < 0)
        return;
    std::fflush(nullptr);
    dup2(m_saved, m_fd);
    close(m_saved);
    close(m_file);
}

QByteArray StdStreamCapture::take()
{
    QByteArray text;
    if (m_file < 0)
        return text;
    std::fflush(nullptr);
    const off_t size = lseek(m_file, 0, SEEK_END);
    text.resize(static_cast<qsizetype>(size));
    if (size > 0 && pread(m_file, text.data(), static_cast<size_t>(size), 0) != size)
        text.clear();
    if (ftruncate(m_file, 0) != 0)
        text.clear();
    // The redirected descriptor shares this offset; without the rewind the next write would leave
    // a gap of zero bytes.
    lseek(m_file, 0, SEEK_SET);
    return text;
}
