#pragma once

namespace quorvella::platform
{

/** While it lives, the calling thread runs on one CPU only: the lowest-numbered one this
    process may use, the same for every thread that asks. Two threads so placed take turns
    there, whatever the machine's number of cores: one that wakes from a sleep takes the CPU from
    the other wherever that one is in its work. On its end the thread may run where it could
    before. */
class ScopedSharedCpu
{
public:
    ScopedSharedCpu();
    ~ScopedSharedCpu();

    ScopedSharedCpu (const ScopedSharedCpu&) = delete;
    ScopedSharedCpu& operator= (const ScopedSharedCpu&) = delete;

    /** Whether the thread could be placed. */
    bool placed() const noexcept { return wasPlaced; }

private:
    bool wasPlaced = false;
    unsigned char previous[128] {};     // the thread's CPUs before, as the system keeps them
};

} // namespace quorvella::platform
