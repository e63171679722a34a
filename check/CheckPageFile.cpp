/*
 * Collects the evidence and the facts for the page, formats it and replaces the file with the
 * text.
 */
#include "CheckPageFile.h"

#include "CheckPage.h"
#include "CheckPageEvidence.h"

#include "common/FileReplacement.h"
#include "common/HarnessVersion.h"

namespace quorvella
{

bool writeCheckPage (const juce::File& page, const juce::var& report, double suiteSeconds)
{
    std::map<juce::String, CheckPageEvidence> evidence;

    // Without a checks array the page is still written, with no evidence. Names are the keys, so a
    // later check of the same name replaces the earlier evidence.
    if (const auto* checks = report["checks"].getArray())
        for (const auto& check : *checks)
            if (check["audio"].isObject())
                evidence[check["name"].toString()] = checkPageEvidence (check["audio"], page.getParentDirectory());

    const CheckPageFacts facts { harnessVersion(), juce::Time::getCurrentTime().toISO8601 (true),
                                 juce::SystemStats::getComputerName(), suiteSeconds };
    return replaceFileWithText (page, formatCheckPage (report, facts, evidence));
}

} // namespace quorvella
