#include "ConsoleOutput.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace quorvella
{

namespace
{
    class ProcessConsole final : public ConsoleOutput
    {
    public:
        void printLine (const juce::String& line) override      { write (stdout, line); }
        void printErrorLine (const juce::String& line) override { write (stderr, line); }

        void passOutputOn (const juce::MemoryBlock& bytes) override
        {
            std::fwrite (bytes.getData(), 1, bytes.getSize(), stdout);
            std::fflush (stdout);
        }

    private:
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
