#pragma once

#include <string>
#include <vector>

namespace quorvella::platform
{

/** This process's arguments exactly as the caller passed them, the program's own path first,
    each as its bytes (UTF-8 on Windows, whatever the caller passed elsewhere). Read from the
    system (/proc/self/cmdline, or the Windows command line split by the system's own rules), so
    spaces and quote characters inside an argument stay in it. */
std::vector<std::string> processArguments();

} // namespace quorvella::platform
