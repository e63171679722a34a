#pragma once

namespace quorvella::platform
{

/** True when this process's standard error is a terminal (a console window on Windows), where
    a status line can be rewritten in place. */
bool standardErrorIsTerminal();

} // namespace quorvella::platform
