#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** Writes the check report's HTML page (formatCheckPage) whole or not at all, with the judged
    audio the report's checks name (checkPageEvidence), this harness's version, the date, the
    machine's name and the suite's time. False when it could not be written. */
bool writeCheckPage (const juce::File& page, const juce::var& report, double suiteSeconds);

} // namespace quorvella
