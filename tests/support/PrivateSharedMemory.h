#pragma once

namespace quorvella::test
{

/** Gives this test program, and every process it starts, a /dev/shm of its own (a fresh tmpfs in
    a mount namespace of its own), so that the JACK state kept there cannot pass between test
    programs that run side by side.

    Every JACK client, whether or not a server is running, opens one metadata database shared by
    all of a user's JACK servers (/dev/shm/jack_db-<uid>), and every server that ends deletes it.
    A client or server ended while it holds that database's lock (a test stopping the harness,
    a server ending under another test's client) leaves the next client that opens it, on any
    server, waiting forever. Client sockets are named in /dev/shm after the client alone, too.

    Must be called while the process has one thread. Where a mount namespace cannot be made (no
    privilege for it), nothing changes and the programs share the machine's /dev/shm. */
void usePrivateSharedMemory();

} // namespace quorvella::test
