/*
 * Forwards each launcher call to the platform's process functions, so that Supervisor and
 * SupervisedWorker, which know only the CopyLauncher interface, work on real processes.
 */
#include "CopyLauncher.h"

namespace quorvella
{

namespace
{
    class PlatformCopyLauncher final : public CopyLauncher
    {
    public:
        platform::CopyEnding runCopy (const juce::String& role, std::optional<double> limit, platform::CopyOutput output) override
        {
            return platform::runSupervisedCopy (role, limit, output);
        }

        platform::CopyEnding splitOff (std::optional<double> limit) override
        {
            return platform::splitOffSupervisedCopy (limit);
        }

        std::unique_ptr<platform::WorkerCopy> startWorker (const juce::String& role) override
        {
            return platform::WorkerCopy::start (role);
        }

        double secondsNow() const override
        {
            // The counter gives milliseconds; SupervisedWorker::ask compares differences of this
            // value with limits in seconds.
            return juce::Time::getMillisecondCounterHiRes() / 1000.0;
        }
    };
}

CopyLauncher& platformCopyLauncher()
{
    // Built on the first call and shared by every caller.
    static PlatformCopyLauncher launcher;
    return launcher;
}

} // namespace quorvella
