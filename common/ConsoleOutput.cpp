/*
 * Prints the harness's output and error lines and keeps a temporary status text at the end of the
 * error stream. The status is written without a line end and its length remembered, so that the
 * next status or error line can blank it out first; statusLock covers both steps. Writing to
 * standard output takes no such lock and leaves the status in place. Each write is flushed at
 * once, so a reader at the other end of a pipe needn't wait for a full buffer.
 */
#include "ConsoleOutput.h"

#include "platform/Terminal.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace quorvella
{

namespace
{
    class ProcessConsole final : public ConsoleOutput
    {
    public:
        void printLine (const juce::String& line) override      { write (stdout, line); }

        void printErrorLine (const juce::String& line) override
        {
            const std::lock_guard<std::mutex> guard (statusLock);
            eraseStatus();
            write (stderr, line);
        }

        bool errorIsTerminal() const override  { return platform::standardErrorIsTerminal(); }

        void showErrorStatus (const juce::String& status) override
        {
            const std::lock_guard<std::mutex> guard (statusLock);
            eraseStatus();
            std::fputs (status.toRawUTF8(), stderr);
            std::fflush (stderr);
            statusLength = status.length();
        }

        void passOutputOn (const juce::MemoryBlock& bytes) override
        {
            std::fwrite (bytes.getData(), 1, bytes.getSize(), stdout);
            std::fflush (stdout);
        }

    private:
        // Overwrites the status line with spaces and returns to its start.
        void eraseStatus()
        {
            // Call with statusLock held. A status of "3/10" is covered by four spaces between the
            // two carriage returns.
            if (statusLength > 0)
                std::fprintf (stderr, "\r%s\r", juce::String::repeatedString (" ", statusLength).toRawUTF8());

            statusLength = 0;
        }

        std::mutex statusLock;
        int statusLength = 0;

        // One call per line: the C library locks the stream for it, so lines from different
        // threads never interleave.
        static void write (std::FILE* stream, const juce::String& line)
        {
            std::fprintf (stream, "%s\n", line.toRawUTF8());
            std::fflush (stream);
        }
    };
}

ConsoleOutput& processConsole()
{
    static ProcessConsole console;
    return console;
}

juce::String formatText (const char* format, ...)
{
    std::va_list arguments;
    va_start (arguments, format);
    std::va_list copy;
    va_copy (copy, arguments);
    // The first pass only measures, and it uses up its argument list, hence the copy. "%d jobs"
    // with 12 measures 7, so the buffer gets 8 for the closing zero. An empty result or a
    // formatting error (negative length) gives an empty string.
    const auto length = std::vsnprintf (nullptr, 0, format, copy);
    va_end (copy);

    juce::String text;

    if (length > 0)
    {
        std::vector<char> buffer (static_cast<size_t> (length) + 1);
        std::vsnprintf (buffer.data(), buffer.size(), format, arguments);
        text = juce::String::fromUTF8 (buffer.data(), length);
    }

    va_end (arguments);
    return text;
}

} // namespace quorvella
