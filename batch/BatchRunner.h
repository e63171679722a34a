#pragma once

#include "BatchOptions.h"

namespace quorvella
{

class ConsoleOutput;

/** Runs a batch: reads its jobs file, plans its jobs, hands them to worker processes (copies of
    the harness, each rendering one job after another and kept while its synth behaves) and
    reports each job as it finishes, on standard output and in the batch report, then the
    summary; a worker whose synth hangs past the job's time limit, crashes or ends the process is
    reported for that job and replaced, and the other jobs go on. */
class BatchRunner
{
public:
    BatchRunner (BatchOptions, ConsoleOutput&);

    /** The batch's exit code (batchExitCode, or 2 when a report or its standard output could
        not be written); 2 when the jobs file or the report to resume from cannot be read, an
        option was refused, or another batch is writing one of its reports. */
    int run();

private:
    BatchOptions options;
    ConsoleOutput& console;
};

} // namespace quorvella
