/*
 * Makes the calling thread do things that can block it: wait for a mutex, sleep, write to a file
 * or standard error, or call the system. The helper thread and the file are created on first use
 * and ended by the destructor; both writers share one line counter.
 */
#include "BlockingFaults.h"

#include <chrono>

#if defined (_WIN32)
 #include <process.h>
#else
 #include <unistd.h>
#endif

namespace reference
{

BlockingFaults::~BlockingFaults()
{
    // Must come before the join, or the holder's loop would never end.
    stopping = true;

    if (holder.joinable())
        holder.join();

    if (log != nullptr)
        std::fclose (log);
}

void BlockingFaults::lockContendedMutex()
{
    // The holder keeps the mutex for about 1 ms and frees it for about 50 microseconds, so a
    // caller will mostly find it taken.
    if (! holder.joinable())
        holder = std::thread ([this]
                              {
                                  while (! stopping)
                                  {
                                      {
                                          const std::lock_guard held (contended);
                                          std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                      }

                                      std::this_thread::sleep_for (std::chrono::microseconds (50));
                                  }
                              });

    const std::lock_guard taken (contended);
}

void BlockingFaults::sleep()
{
    std::this_thread::sleep_for (std::chrono::microseconds (50));
}

void BlockingFaults::writeFile()
{
    if (log == nullptr)
        log = std::tmpfile();

    if (log != nullptr)
    {
        std::fprintf (log, "block %lld\n", lines++);
        // Without the flush, the line could stay in the C library's buffer and reach no file in
        // this call.
        std::fflush (log);
    }
}

void BlockingFaults::writeStandardError()
{
    if (const auto line = lines++; line % 128 == 0)
        std::fprintf (stderr, "ReferenceSynth: block %lld\n", line);
}

void BlockingFaults::makeSystemCall()
{
   #if defined (_WIN32)
    [[maybe_unused]] const auto own = _getpid();     // Windows has no parent's id to ask for
   #else
    [[maybe_unused]] const auto parent = getppid();
   #endif
}

} // namespace reference
