// Supervised copies of the harness on Windows: CreateProcess with this process's own command
// line, inside a job object that ends the copy (and anything it started) with its parent or at
// the time limit; standard output and the copy's result channel through pipes that are read
// while the copy runs.

#include "Processes.h"

#if JUCE_WINDOWS

#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace quorvella::platform
{

namespace
{
    class OwnedHandle
    {
    public:
        explicit OwnedHandle (HANDLE h = nullptr) : handle (h == INVALID_HANDLE_VALUE ? nullptr : h) {}
        ~OwnedHandle()                        { if (handle != nullptr) CloseHandle (handle); }
        OwnedHandle (const OwnedHandle&) = delete;
        OwnedHandle& operator= (const OwnedHandle&) = delete;

        HANDLE get() const noexcept           { return handle; }
        HANDLE* put() noexcept                { return &handle; }

    private:
        HANDLE handle = nullptr;
    };

    // An inheritable copy of one of this process's standard handles (nullptr when it has none).
    HANDLE inheritableCopy (DWORD standardHandle)
    {
        const auto original = GetStdHandle (standardHandle);
        HANDLE copy = nullptr;

        if (original == nullptr || original == INVALID_HANDLE_VALUE
            || ! DuplicateHandle (GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
            return nullptr;

        return copy;
    }

    // Hands on what is there without blocking; false once the pipe has no writer left.
    template <typename Take>
    bool drain (HANDLE pipe, Take&& take)
    {
        for (;;)
        {
            DWORD available = 0;

            if (! PeekNamedPipe (pipe, nullptr, 0, nullptr, &available, nullptr))
                return false;

            if (available == 0)
                return true;

            char chunk[4096];
            DWORD count = 0;

            if (! ReadFile (pipe, chunk, juce::jmin (available, static_cast<DWORD> (sizeof (chunk))), &count, nullptr))
                return false;

            take (chunk, static_cast<size_t> (count));
        }
    }

    // The result channel's write end in this process, when it is a supervised copy.
    HANDLE resultChannel = nullptr;

    // Whether prepareSupervisedCopy has run.
    bool preparedAsCopy = false;

    // This process's command line with the copy's role argument after the program's own part
    // (quoted, or up to the first space or tab), the rest exactly as it was given.
    std::wstring commandLineWithRole (const juce::String& roleArgument)
    {
        const std::wstring given (GetCommandLineW());
        size_t programEnd = 0;

        if (! given.empty() && given[0] == L'"')
            programEnd = given.find (L'"', 1) == std::wstring::npos ? given.size() : given.find (L'"', 1) + 1;
        else
            programEnd = juce::jmin (given.find_first_of (L" \t"), given.size());

        return given.substr (0, programEnd) + L" " + roleArgument.toWideCharPointer() + given.substr (programEnd);
    }

    // Writes all the bytes, unless the reader has gone (or another error stops it).
    bool writeAll (HANDLE handle, const void* data, size_t size)
    {
        for (size_t written = 0; written < size;)
        {
            DWORD count = 0;

            if (! WriteFile (handle, static_cast<const char*> (data) + written, static_cast<DWORD> (juce::jmin (size - written, size_t { 1 << 20 })),
                             &count, nullptr)
                || count == 0)
                return false;

            written += count;
        }

        return true;
    }

    // How a process that has ended ended: exit codes from 0x80000000 up are exception codes
    // (NTSTATUS warnings and errors), the process having ended on an exception, not by returning.
    CopyEnding endingOf (HANDLE process)
    {
        CopyEnding ending;
        DWORD code = 0;
        GetExitCodeProcess (process, &code);

        if (code >= 0x80000000u)
        {
            ending.kind = CopyEnding::Kind::crashed;
            ending.crash = "exception 0x" + juce::String::toHexString (static_cast<juce::int64> (code)).toUpperCase().paddedLeft ('0', 8);
        }
        else
        {
            ending.kind = CopyEnding::Kind::exited;
            ending.exitCode = static_cast<int> (code);
        }

        return ending;
    }

    class WinWorkerCopy final : public WorkerCopy
    {
    public:
        WinWorkerCopy (HANDLE jobObject, HANDLE process, HANDLE requestPipe, HANDLE answerPipe)
            : job (jobObject), child (process), requests (requestPipe), answers (answerPipe)
        {
        }

        ~WinWorkerCopy() override
        {
            if (! ended)
            {
                if (job.get() == nullptr || ! TerminateJobObject (job.get(), 1))
                    TerminateProcess (child.get(), 1);

                WaitForSingleObject (child.get(), INFINITE);
            }
        }

        bool send (const juce::String& line) override
        {
            const auto bytes = line.toStdString() + "\n";
            return writeAll (requests.get(), bytes.data(), bytes.size());
        }

        Heard listen (double seconds) override
        {
            const auto until = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
            const auto take = [this] (const char* data, size_t size) { pending.append (data, size); };

            for (;;)
            {
                if (auto line = takeLine (pending))
                    return { Heard::Kind::answer, *line, {} };

                if (ended)
                    return { Heard::Kind::ended, {}, ending };

                drain (answers.get(), take);
                const auto left = until - juce::Time::getMillisecondCounterHiRes();

                if (WaitForSingleObject (child.get(), static_cast<DWORD> (juce::jlimit (0.0, 20.0, left))) == WAIT_OBJECT_0)
                {
                    // What it wrote before it ended is heard first: the pipe is read to its end
                    // (only the copy held its write end).
                    for (char chunk[4096];;)
                    {
                        DWORD count = 0;

                        if (! ReadFile (answers.get(), chunk, sizeof (chunk), &count, nullptr) || count == 0)
                            break;

                        take (chunk, count);
                    }

                    ended = true;
                    ending = endingOf (child.get());
                    continue;
                }

                if (left <= 0.0)
                {
                    if (auto line = takeLine (pending))
                        return { Heard::Kind::answer, *line, {} };

                    return {};
                }
            }
        }

    private:
        OwnedHandle job, child, requests, answers;
        bool ended = false;
        juce::MemoryBlock pending;
        CopyEnding ending;
    };

    LONG WINAPI endAtOnce (EXCEPTION_POINTERS* exception)
    {
        TerminateProcess (GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
        return EXCEPTION_EXECUTE_HANDLER;
    }
}

CopyEnding runSupervisedCopy (const juce::String& role, std::optional<double> timeLimitSeconds, CopyOutput output)
{
    CopyEnding ending;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    SECURITY_ATTRIBUTES inheritable { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    OwnedHandle resultReadEnd, resultWriteEnd;

    if (! CreatePipe (resultReadEnd.put(), resultWriteEnd.put(), &inheritable, 0))
    {
        ending.whyNotStarted = juce::String ("its pipe could not be made (error ") + juce::String (static_cast<int> (GetLastError())) + ")";
        return ending;
    }

    SetHandleInformation (resultReadEnd.get(), HANDLE_FLAG_INHERIT, 0);

    OwnedHandle input (inheritableCopy (STD_INPUT_HANDLE)), error (inheritableCopy (STD_ERROR_HANDLE));
    OwnedHandle standardOutput (output == CopyOutput::shared
                                    ? inheritableCopy (STD_OUTPUT_HANDLE)
                                    : CreateFileW (L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = standardOutput.get();
    startup.hStdError = error.get();

    wchar_t executable[MAX_PATH * 4] {};
    GetModuleFileNameW (nullptr, executable, static_cast<DWORD> (std::size (executable)));
    // The copy inherits the result channel's write end under the same handle value.
    auto commandLine = commandLineWithRole (copyRoleArgument (currentProcessId(),
                                                              static_cast<juce::int64> (reinterpret_cast<std::uintptr_t> (resultWriteEnd.get())),
                                                              role));

    // The job ends the copy and whatever it started when this process's handle to it closes,
    // which includes this process dying.
    OwnedHandle job (CreateJobObjectW (nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;

    if (job.get() != nullptr)
        SetInformationJobObject (job.get(), JobObjectExtendedLimitInformation, &limits, sizeof (limits));

    PROCESS_INFORMATION process {};
    const auto created = CreateProcessW (executable, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                         nullptr, nullptr, &startup, &process);

    if (! created)
    {
        ending.whyNotStarted = juce::String ("error ") + juce::String (static_cast<int> (GetLastError()));
        return ending;
    }

    OwnedHandle child (process.hProcess), childThread (process.hThread);

    if (job.get() != nullptr)
        AssignProcessToJobObject (job.get(), child.get());

    ResumeThread (childThread.get());

    // Only the copy may hold the pipe's write end now, so the pipe reports its end.
    CloseHandle (resultWriteEnd.get());
    *resultWriteEnd.put() = nullptr;

    juce::MemoryBlock channel;
    const auto takeResult = [&channel] (const char* data, size_t size) { channel.append (data, size); };
    bool open = true;

    const auto drainResult = [&]
    {
        if (open)
            open = drain (resultReadEnd.get(), takeResult);
    };

    for (;;)
    {
        drainResult();

        if (WaitForSingleObject (child.get(), 20) == WAIT_OBJECT_0)
            break;

        if (timeLimitSeconds.has_value() && juce::Time::getMillisecondCounterHiRes() - started > *timeLimitSeconds * 1000.0)
        {
            if (job.get() == nullptr || ! TerminateJobObject (job.get(), 1))
                TerminateProcess (child.get(), 1);

            WaitForSingleObject (child.get(), INFINITE);
            ending.kind = CopyEnding::Kind::timedOut;
            return ending;
        }
    }

    drainResult();

    // The result channel is read to its end: only the copy held its write end (what it starts does
    // not inherit it), and what it wrote just before it ended may not show yet to a look.
    for (char chunk[4096];;)
    {
        DWORD count = 0;

        if (! ReadFile (resultReadEnd.get(), chunk, sizeof (chunk), &count, nullptr) || count == 0)
            break;

        takeResult (chunk, count);
    }

    ending = endingOf (child.get());
    decodeSupervisedResult (channel, ending);
    return ending;
}

CopyEnding splitOffSupervisedCopy (std::optional<double> timeLimitSeconds)
{
    return runSupervisedCopy ({}, timeLimitSeconds, CopyOutput::shared);
}

bool isSupervisedCopy()
{
    return preparedAsCopy;
}

// Windows ends a console program on Ctrl+C without a signal to handle here: the job object ends
// the copy with it.
void endAsInterrupted (int signal)
{
    ExitProcess (static_cast<UINT> (128 + signal));
}

void prepareSupervisedCopy (const CopyRole& copy)
{
    SetErrorMode (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter (endAtOnce);

    preparedAsCopy = true;

    // The result channel is this process's alone: nothing it starts inherits it.
    const auto channel = reinterpret_cast<HANDLE> (static_cast<std::uintptr_t> (copy.channel));

    if (copy.channel > 0 && SetHandleInformation (channel, HANDLE_FLAG_INHERIT, 0))
        resultChannel = channel;
}

void reportSupervisedResult (int exitCode, const juce::MemoryBlock& heldOutput, const juce::String& heldCommits)
{
    const auto channel = std::exchange (resultChannel, nullptr);

    if (channel == nullptr)
        return;

    const auto bytes = encodeSupervisedResult (exitCode, heldOutput, heldCommits);
    writeAll (channel, bytes.getData(), bytes.getSize());
    CloseHandle (channel);
}

struct InterruptionWatch::Previous {};

InterruptionWatch::InterruptionWatch() = default;
InterruptionWatch::~InterruptionWatch() = default;

int InterruptionWatch::signal() const
{
    return 0;
}

std::unique_ptr<WorkerCopy> WorkerCopy::start (const juce::String& role)
{
    // One copy is started at a time: a copy inherits every inheritable handle there is while it
    // starts, and another copy's pipe ends must not be among them.
    static std::mutex starting;
    const std::lock_guard<std::mutex> guard (starting);

    SECURITY_ATTRIBUTES inheritable { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    OwnedHandle requestRead, requestWrite, answerRead, answerWrite;

    if (! CreatePipe (requestRead.put(), requestWrite.put(), &inheritable, 0)
        || ! CreatePipe (answerRead.put(), answerWrite.put(), &inheritable, 0))
        return nullptr;

    SetHandleInformation (requestWrite.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation (answerRead.get(), HANDLE_FLAG_INHERIT, 0);

    // Its standard output joins this process's standard error.
    OwnedHandle error (inheritableCopy (STD_ERROR_HANDLE)), output (inheritableCopy (STD_ERROR_HANDLE));

    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = requestRead.get();
    startup.hStdOutput = output.get();
    startup.hStdError = error.get();

    wchar_t executable[MAX_PATH * 4] {};
    GetModuleFileNameW (nullptr, executable, static_cast<DWORD> (std::size (executable)));
    auto commandLine = commandLineWithRole (copyRoleArgument (currentProcessId(),
                                                              static_cast<juce::int64> (reinterpret_cast<std::uintptr_t> (answerWrite.get())),
                                                              role));

    // The job ends the copy and whatever it started when this process's handle to it closes.
    HANDLE job = CreateJobObjectW (nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;

    if (job != nullptr)
        SetInformationJobObject (job, JobObjectExtendedLimitInformation, &limits, sizeof (limits));

    PROCESS_INFORMATION process {};

    if (! CreateProcessW (executable, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup, &process))
    {
        if (job != nullptr)
            CloseHandle (job);

        return nullptr;
    }

    if (job != nullptr)
        AssignProcessToJobObject (job, process.hProcess);

    ResumeThread (process.hThread);
    CloseHandle (process.hThread);

    return std::make_unique<WinWorkerCopy> (job, process.hProcess, std::exchange (*requestWrite.put(), nullptr),
                                            std::exchange (*answerRead.put(), nullptr));
}

std::optional<juce::String> nextWorkerRequest()
{
    static juce::MemoryBlock pending;

    for (;;)
    {
        if (auto line = takeLine (pending))
            return line;

        char chunk[4096];
        DWORD count = 0;

        if (! ReadFile (GetStdHandle (STD_INPUT_HANDLE), chunk, sizeof (chunk), &count, nullptr) || count == 0)
            return std::nullopt;

        pending.append (chunk, count);
    }
}

bool answerSupervisor (const juce::String& line)
{
    const auto bytes = line.toStdString() + "\n";
    return resultChannel != nullptr && writeAll (resultChannel, bytes.data(), bytes.size());
}

int usableCoreCount()
{
    return juce::jmax (1, juce::SystemStats::getNumCpus());
}

juce::int64 residentMemoryBytes()
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof (counters);
    return GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof (counters)) ? static_cast<juce::int64> (counters.WorkingSetSize) : 0;
}

int currentProcessId()
{
    return static_cast<int> (GetCurrentProcessId());
}

bool isProcessRunning (int processId)
{
    if (processId <= 0)
        return false;

    OwnedHandle process (OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD> (processId)));
    DWORD code = 0;
    return process.get() != nullptr && GetExitCodeProcess (process.get(), &code) && code == STILL_ACTIVE;
}

} // namespace quorvella::platform

#endif
