#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** Where the harness's text goes: lines for standard output and lines for standard error, each
    written with its newline and flushed at once. The process's own streams are the real
    destination; tests record instead. Lines arrive from several threads (the message thread,
    the audio device's thread, the meter thread), so every implementation is safe for that. */
class ConsoleOutput
{
public:
    virtual ~ConsoleOutput() = default;

    /** Writes the line's UTF-8 bytes and a newline to standard output and flushes. */
    virtual void printLine (const juce::String& line) = 0;

    /** The same on standard error. */
    virtual void printErrorLine (const juce::String& line) = 0;

    /** A command's result on standard output (a render's metrics line, a query's JSON line): as
        printLine, except in a supervised copy, which holds it back for its supervisor to print
        once the copy has ended as it reported (so that a render that fails prints none). */
    virtual void printResultLine (const juce::String& line)  { printLine (line); }

    /** Writes bytes to standard output as they are (what another process printed) and flushes. */
    virtual void passOutputOn (const juce::MemoryBlock& bytes) = 0;

    /** True when standard error is a terminal, where a status line can be rewritten in place. */
    virtual bool errorIsTerminal() const = 0;

    /** Shows a status line at the end of standard error, replacing the one shown before (an
        empty text removes it). Only for a terminal; a line printed meanwhile replaces it. */
    virtual void showErrorStatus (const juce::String& status) = 0;
};

/** The process's standard output and standard error. */
ConsoleOutput& processConsole();

#if defined (__MINGW32__)
 #define QUORVELLA_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__ ((format (gnu_printf, formatIndex, firstArgument)))
#elif defined (__GNUC__) || defined (__clang__)
 #define QUORVELLA_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__ ((format (printf, formatIndex, firstArgument)))
#else
 #define QUORVELLA_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

/** The C library's printf formatting into a string. Text arguments are UTF-8 bytes ("%s" with
    toRawUTF8()), copied as they are. juce::String::formatted is not used because it formats
    through the wide-character functions, which take "%s" arguments in the C locale's narrow
    encoding and so stop at the first non-ASCII character. */
juce::String formatText (const char* format, ...) QUORVELLA_PRINTF_FORMAT (1, 2);

} // namespace quorvella
