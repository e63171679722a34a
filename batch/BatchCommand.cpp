/*
 * Parses the tokens into BatchOptions once, then lets run() choose by the part it is given: the
 * worker role renders with nothing but the reuseInstance setting, while any other part runs the
 * whole batch through BatchRunner.
 */
#include "BatchCommand.h"

#include "BatchOptions.h"
#include "BatchRunner.h"
#include "BatchWorker.h"

namespace quorvella
{

namespace
{
    class BatchCommand final : public Command
    {
    public:
        explicit BatchCommand (BatchOptions o) : options (std::move (o)) {}

        int run (const juce::String& part, ConsoleOutput& console) override
        {
            if (part == batchWorkerRole)
                return runBatchWorker (options.reuseInstance);

            return BatchRunner (options, console).run();
        }

    private:
        const BatchOptions options;
    };
}

std::unique_ptr<Command> parseBatchCommand (const juce::StringArray& tokens)
{
    return std::make_unique<BatchCommand> (parseBatchOptions (tokens));
}

} // namespace quorvella
