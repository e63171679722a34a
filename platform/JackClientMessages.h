#pragma once

namespace quorvella::platform
{

/** Keeps the JACK client library from printing its own error and information lines (with no
    server running it prints many on every device scan). Does nothing where JACK is not used. */
void silenceJackClientMessages();

} // namespace quorvella::platform
