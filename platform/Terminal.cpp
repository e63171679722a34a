/*
 * Asks the C runtime whether the standard error descriptor is attached to a terminal, with one
 * call per platform.
 */
#include "Terminal.h"

#if defined (_WIN32)
 #include <io.h>
 #include <cstdio>
#else
 #include <unistd.h>
#endif

namespace quorvella::platform
{

bool standardErrorIsTerminal()
{
   #if defined (_WIN32)
    return _isatty (_fileno (stderr)) != 0;
   #else
    return isatty (STDERR_FILENO) != 0;
   #endif
}

} // namespace quorvella::platform
