/*
 * Collects console text in two strings, one for each stream, under a mutex so that several threads
 * may write while a test reads copies.
 */
#include "RecordingConsole.h"

namespace quorvella::test
{

void RecordingConsole::printLine (const juce::String& line)
{
    const std::scoped_lock hold (lock);
    output << line << "\n";
}

void RecordingConsole::printErrorLine (const juce::String& line)
{
    const std::scoped_lock hold (lock);
    error << line << "\n";
}

void RecordingConsole::passOutputOn (const juce::MemoryBlock& bytes)
{
    const std::scoped_lock hold (lock);
    // The bytes go in as they are, without an added newline.
    output << bytes.toString();
}

juce::String RecordingConsole::standardOutput() const
{
    const std::scoped_lock hold (lock);
    return output;
}

juce::String RecordingConsole::standardError() const
{
    const std::scoped_lock hold (lock);
    return error;
}

juce::StringArray RecordingConsole::outputLines() const
{
    // standardOutput() takes the lock, so it must not be held here. Dropping the last newline
    // avoids an empty final line: "a\nb\n" gives "a" and "b".
    const auto text = standardOutput();
    return text.isEmpty() ? juce::StringArray() : juce::StringArray::fromLines (text.dropLastCharacters (1));
}

void RecordingConsole::clear()
{
    const std::scoped_lock hold (lock);
    output.clear();
    error.clear();
}

} // namespace quorvella::test
