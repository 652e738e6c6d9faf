#pragma once

#include <QByteArray>

// Redirects a standard stream (1 or 2) of this process into a temporary file while it lives;
// take() returns what was written since the last take.
class StdStreamCapture
{
public:
    explicit StdStreamCapture(int fd);
    ~StdStreamCapture();
    StdStreamCapture(const StdStreamCapture &) = delete;
    StdStreamCapture &operator=(const StdStreamCapture &) = delete;

    QByteArray take();

private:
    int m_fd;
    int m_saved = -1;
    int m_file = -1;
};
