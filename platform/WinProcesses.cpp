// Supervised copies of the harness on Windows: CreateProcess with this process's own command
// line, inside a job object that ends the copy (and anything it started) with its parent or at
// the time limit; standard output through a pipe that is read while the copy runs.

#include "Processes.h"

#if JUCE_WINDOWS

#include <windows.h>

#include <string>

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

    // Reads what is there without blocking; false once the pipe has no writer left.
    bool drain (HANDLE pipe, juce::MemoryBlock& into)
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

            into.append (chunk, count);
        }
    }

    LONG WINAPI endAtOnce (EXCEPTION_POINTERS* exception)
    {
        TerminateProcess (GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
        return EXCEPTION_EXECUTE_HANDLER;
    }
}

CopyEnding runSupervisedCopy (const juce::String& marker, std::optional<double> timeLimitSeconds)
{
    CopyEnding ending;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    SECURITY_ATTRIBUTES inheritable { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    OwnedHandle readEnd, writeEnd;

    if (! CreatePipe (readEnd.put(), writeEnd.put(), &inheritable, 0))
        return ending;

    SetHandleInformation (readEnd.get(), HANDLE_FLAG_INHERIT, 0);

    OwnedHandle input (inheritableCopy (STD_INPUT_HANDLE)), error (inheritableCopy (STD_ERROR_HANDLE));

    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = error.get();

    wchar_t executable[MAX_PATH * 4] {};
    GetModuleFileNameW (nullptr, executable, static_cast<DWORD> (std::size (executable)));
    std::wstring commandLine (GetCommandLineW());

    // The job ends the copy and whatever it started when this process's handle to it closes,
    // which includes this process dying.
    OwnedHandle job (CreateJobObjectW (nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;

    if (job.get() != nullptr)
        SetInformationJobObject (job.get(), JobObjectExtendedLimitInformation, &limits, sizeof (limits));

    const auto markerName = marker.toWideCharPointer();
    SetEnvironmentVariableW (markerName, juce::String (currentProcessId()).toWideCharPointer());

    PROCESS_INFORMATION process {};
    const auto created = CreateProcessW (executable, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                         nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW (markerName, nullptr);

    if (! created)
        return ending;

    OwnedHandle child (process.hProcess), childThread (process.hThread);

    if (job.get() != nullptr)
        AssignProcessToJobObject (job.get(), child.get());

    ResumeThread (childThread.get());

    // Only the copy may hold the pipe's write end now, so the pipe reports its end.
    CloseHandle (writeEnd.get());
    *writeEnd.put() = nullptr;

    auto pipeOpen = true;

    for (;;)
    {
        if (pipeOpen)
            pipeOpen = drain (readEnd.get(), ending.standardOutput);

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

    if (pipeOpen)
        drain (readEnd.get(), ending.standardOutput);

    DWORD code = 0;
    GetExitCodeProcess (child.get(), &code);

    // Exit codes from 0x80000000 up are exception codes (NTSTATUS warnings and errors): the
    // process ended on an exception, not by returning.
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

CopyEnding splitOffSupervisedCopy (const juce::String& marker, std::optional<double> timeLimitSeconds)
{
    return runSupervisedCopy (marker, timeLimitSeconds);
}

void prepareSupervisedCopy (const juce::String&)
{
    SetErrorMode (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter (endAtOnce);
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
