#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

class ConsoleOutput;

/** Prints one line of a diagnostic report on the console's standard output and hands it to the
    framework's logger when one is installed. */
void reportLine (ConsoleOutput&, const juce::String& line);

/** A level in dB the way the reports show it: 20·log10(x) for x > 0, never below -100. */
float reportDb (float gain);

/** A number with exactly one digit after the point, as the reports print levels. */
juce::String oneDecimal (double value);

/** The smallest peak the reports count as sound. */
constexpr float audibleLevel = 1.0e-6f;

/** A peak as the reports print it: its level with one decimal followed by the unit text (for
    example "dB" or " dB"), or "silent" when it is not above the audible level. */
juce::String levelText (float peak, const char* unit);

} // namespace quorvella
