#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvella::test
{

struct ProcessResult
{
    int exitCode = -1;       // the process's exit code, or -1 when it did not exit normally
    bool timedOut = false;
    std::string standardOutput;
    std::string standardError;
};

/** How to start a program: its arguments, the working folder, and environment changes (a value
    of nothing removes the variable). DISPLAY is removed unless set here. */
struct ProcessSpec
{
    std::vector<std::string> arguments;
    std::string workingDirectory;
    std::map<std::string, std::optional<std::string>> environment;
    double timeoutSeconds = 120.0;
};

/** A program started in the background; wait() collects its exit code and both output streams
    separately. A program still running at the time-out, or when the object goes, is killed. */
class StartedProcess
{
public:
    StartedProcess (const std::string& program, const ProcessSpec&);
    ~StartedProcess();

    ProcessResult wait();

    /** Asks the program to end (SIGTERM); wait() then collects what it wrote. */
    void terminate();

private:
    pid_t pid = -1;
    int standardOutput = -1, standardError = -1;
    double timeoutSeconds;
};

/** Runs a program to its end (see StartedProcess). */
ProcessResult runProcess (const std::string& program, const ProcessSpec&);

} // namespace quorvella::test
