#pragma once

#include <string>

namespace quorvella::platform
{

/** "system call 110 (getppid)": a Linux x86-64 system call's number, with its name for the
    calls a plugin is likely to make; the number alone for the others. */
std::string systemCallName (long number);

} // namespace quorvella::platform
