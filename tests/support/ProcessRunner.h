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
struct LaunchOptions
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
    StartedProcess (const std::string& program, const LaunchOptions&);
    ~StartedProcess();

    ProcessResult wait();

    /** Asks the program to end (SIGTERM); wait() then collects what it wrote. */
    void terminate();

    /** Sends the program a signal. */
    void sendSignal (int signal);

    /** Ends the program at once (SIGKILL), leaving it no chance to tidy up. */
    void killOutright();

    /** The program's process ID. */
    pid_t processId() const noexcept { return pid; }

    /** Every thread's call stack in the running program, as the debugger shows them (for the
        message of a test that found the program stuck); empty when they cannot be had. */
    std::string threadStacks() const;

private:
    pid_t pid = -1;
    int standardOutput = -1, standardError = -1;
    double timeoutSeconds;
};

/** Starts a server program in the background with its standard streams on /dev/null. It is
    sent SIGTERM when the thread that started it ends, so a test that dies takes its servers with
    it. Returns its process id, or -1. */
pid_t startServer (const std::vector<std::string>& arguments);

/** Ends a server started by startServer: SIGTERM, then waits for it. */
void stopServer (pid_t);

/** Runs a program to its end (see StartedProcess). */
ProcessResult runProcess (const std::string& program, const LaunchOptions&);

} // namespace quorvella::test
