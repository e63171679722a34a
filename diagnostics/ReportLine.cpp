/*
 * Formats the levels and lines shared by the diagnostic reports, and sends each line to the
 * console and the logger.
 */
#include "ReportLine.h"

#include "common/ConsoleOutput.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvella
{

void reportLine (ConsoleOutput& console, const juce::String& line)
{
    console.printLine (line);

    if (auto* logger = juce::Logger::getCurrentLogger())
        logger->writeToLog (line);
}

float reportDb (float gain)
{
    return juce::Decibels::gainToDecibels (gain);
}

juce::String oneDecimal (double value)
{
    return juce::String::formatted ("%.1f", value);
}

juce::String levelText (float peak, const char* unit)
{
    // A peak of 0.1 with the unit "dB" gives "-20.0dB".
    return peak > audibleLevel ? oneDecimal (reportDb (peak)) + unit : juce::String ("silent");
}

} // namespace quorvella
