#pragma once

#include "platform/Processes.h"

#include <memory>
#include <optional>

namespace quorvella
{

/** What a supervisor starts its copies of the harness through, and the clock it times them by:
    the operating system's processes (platformCopyLauncher), or in a test copies whose every
    ending is made up. */
class CopyLauncher
{
public:
    virtual ~CopyLauncher() = default;

    /** Starts a copy with this role and waits for its end (see platform::runSupervisedCopy). */
    virtual platform::CopyEnding runCopy (const juce::String& role, std::optional<double> timeLimitSeconds, platform::CopyOutput) = 0;

    /** Splits this process in two; in the copy it returns isTheCopy (see platform::splitOffSupervisedCopy). */
    virtual platform::CopyEnding splitOff (std::optional<double> timeLimitSeconds) = 0;

    /** Starts a worker copy with this role; nothing when it could not be started. */
    virtual std::unique_ptr<platform::WorkerCopy> startWorker (const juce::String& role) = 0;

    /** Seconds on a clock that only goes forward, for a worker's time limit. */
    virtual double secondsNow() const = 0;
};

/** The launcher of real copies. */
CopyLauncher& platformCopyLauncher();

} // namespace quorvella
