/*
 * Starts programs for tests and collects what they leave behind. A StartedProcess forks a child
 * whose two output streams go into pipes; wait() drains both until they close or time runs out,
 * then reaps the child. runProcess() does this in one call, while startServer() and stopServer()
 * handle long-running programs whose output is discarded. A process id of -1 means there is
 * nothing to signal or reap, and wait() sets it again when done.
 */
#include "ProcessRunner.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvella::test
{

namespace
{
    // Runs in the forked child and ends in the new program or in _exit, which skips the exit
    // handlers and buffered output copied from the test. Code 127 reports that the folder or
    // program could not be used.
    [[noreturn]] void runChild (const std::string& program, const LaunchOptions& launch, int outWrite, int errWrite)
    {
        // A test that dies leaves nothing running behind it.
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        dup2 (outWrite, STDOUT_FILENO);
        dup2 (errWrite, STDERR_FILENO);

        const auto devNull = open ("/dev/null", O_RDONLY);
        dup2 (devNull, STDIN_FILENO);

        if (! launch.workingDirectory.empty() && chdir (launch.workingDirectory.c_str()) != 0)
            _exit (127);

        // This comes before the loop, so a DISPLAY given in the launch options still takes effect.
        if (launch.environment.count ("DISPLAY") == 0)
            unsetenv ("DISPLAY");

        for (const auto& [name, value] : launch.environment)
        {
            if (value.has_value())
                setenv (name.c_str(), value->c_str(), 1);
            else
                unsetenv (name.c_str());
        }

        std::vector<char*> argv;
        argv.push_back (const_cast<char*> (program.c_str()));

        for (const auto& argument : launch.arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));

        // execv finds the end of the arguments by this null. The pointers refer to strings owned
        // by the caller, which live until the exec.
        argv.push_back (nullptr);
        execv (program.c_str(), argv.data());
        _exit (127);
    }
}

StartedProcess::StartedProcess (const std::string& program, const LaunchOptions& launch)
    : timeoutSeconds (launch.timeoutSeconds)
{
    int outPipe[2], errPipe[2];

    if (pipe (outPipe) != 0 || pipe (errPipe) != 0)
        return;

    pid = fork();

    if (pid == 0)
    {
        close (outPipe[0]);
        close (errPipe[0]);
        runChild (program, launch, outPipe[1], errPipe[1]);
    }

    // The parent must close its copies of the write ends, or reading would not reach end of file
    // after the child exits.
    close (outPipe[1]);
    close (errPipe[1]);
    standardOutput = outPipe[0];
    standardError = errPipe[0];
}

StartedProcess::~StartedProcess()
{
    // The id is still set only if wait() has not finished, so the child is killed and reaped here
    // instead of staying a zombie.
    if (pid > 0)
    {
        kill (pid, SIGKILL);
        wait();
    }
}

void StartedProcess::terminate()
{
    sendSignal (SIGTERM);
}

void StartedProcess::sendSignal (int signal)
{
    // After wait() the id is -1, and kill() with -1 would signal every process this user may
    // signal.
    if (pid > 0)
        kill (pid, signal);
}

std::string StartedProcess::threadStacks() const
{
    if (pid <= 0 || access ("/usr/bin/gdb", X_OK) != 0)
        return {};

    LaunchOptions debugger;
    debugger.arguments = { "-p", std::to_string (pid), "-batch", "-ex", "thread apply all bt" };
    debugger.timeoutSeconds = 60.0;
    return runProcess ("/usr/bin/gdb", debugger).standardOutput;
}

void StartedProcess::killOutright()
{
    if (pid > 0)
        kill (pid, SIGKILL);
}

ProcessResult StartedProcess::wait()
{
    ProcessResult result;

    if (pid <= 0)
        return result;

    // The time allowed runs from the call to wait(), not from the start of the program.
    const auto deadline = std::chrono::steady_clock::now()
                        + std::chrono::milliseconds (static_cast<long> (timeoutSeconds * 1000.0));

    // Both pipes are watched together: a child blocked on a full error pipe would hang if the
    // output were read to its end first.
    pollfd fds[] = { { standardOutput, POLLIN, 0 }, { standardError, POLLIN, 0 } };
    std::string* sinks[] = { &result.standardOutput, &result.standardError };
    int open = 2;

    while (open > 0)
    {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();

        if (remaining <= 0)
        {
            result.timedOut = true;
            kill (pid, SIGKILL);
            break;
        }

        if (poll (fds, 2, static_cast<int> (remaining)) < 0)
            break;

        for (int i = 0; i < 2; ++i)
        {
            // A hang-up can arrive with data still in the pipe, so it leads to a read as well; the
            // stream is finished when read() returns no bytes. poll() skips entries whose
            // descriptor is -1.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;

            char buffer[4096];
            const auto count = read (fds[i].fd, buffer, sizeof (buffer));

            if (count > 0)
            {
                sinks[i]->append (buffer, static_cast<size_t> (count));
            }
            else
            {
                close (fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }

    for (auto& fd : fds)
        if (fd.fd >= 0)
            close (fd.fd);

    int status = 0;
    waitpid (pid, &status, 0);
    pid = -1;
    // A program that exits with 3 gives 3; one killed by a signal, as at the time-out, gives -1.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return result;
}

pid_t startServer (const std::vector<std::string>& arguments)
{
    const auto pid = fork();

    if (pid == 0)
    {
        // SIGTERM, unlike the SIGKILL used in runChild(), lets a server tidy up before it ends.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        const auto devNull = open ("/dev/null", O_RDWR);
        dup2 (devNull, STDIN_FILENO);
        dup2 (devNull, STDOUT_FILENO);
        dup2 (devNull, STDERR_FILENO);

        std::vector<char*> argv;

        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));

        argv.push_back (nullptr);
        // The first argument is also the path to run, and no search path is used, so the list must
        // start with a full path.
        execv (argv[0], argv.data());
        _exit (127);
    }

    return pid;
}

void stopServer (pid_t pid)
{
    if (pid <= 0)
        return;

    kill (pid, SIGTERM);
    // This has no time limit: it returns once the server has ended.
    waitpid (pid, nullptr, 0);
}

ProcessResult runProcess (const std::string& program, const LaunchOptions& launch)
{
    return StartedProcess (program, launch).wait();
}

} // namespace quorvella::test
