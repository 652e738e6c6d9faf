#pragma once

#include <string>

// The URL without its user information ("user:password@" before the host), for log and status
// lines: RTSP and HTTP URLs may carry credentials.
std::string withoutUserInfo(const std::string &url);
