#pragma once

#include "common/ConsoleOutput.h"

#include <mutex>

namespace quorvella::test
{

/** A console that keeps what was written: the standard output and standard error texts, each
    line followed by its newline, exactly as the process streams would have received them. */
class RecordingConsole final : public ConsoleOutput
{
public:
    void printLine (const juce::String& line) override;
    void printErrorLine (const juce::String& line) override;
    void passOutputOn (const juce::MemoryBlock& bytes) override;

    // Not a terminal, as standard error is not when a test runs the harness: no status is shown.
    bool errorIsTerminal() const override                 { return false; }
    void showErrorStatus (const juce::String&) override   {}

    juce::String standardOutput() const;
    juce::String standardError() const;

    /** The standard output's lines, without their newlines. */
    juce::StringArray outputLines() const;

    /** Forgets everything written so far. */
    void clear();

private:
    mutable std::mutex lock;
    juce::String output, error;
};

} // namespace quorvella::test
