/*
 * Gathers the plot, the clips and the run's facts, has formatComparePage turn them into text and
 * hands that text to replaceFileWithText, whose result is the return value.
 */
#include "ComparePageFile.h"

#include "ComparePage.h"

#include "common/FileReplacement.h"
#include "common/HarnessVersion.h"
#include "common/HeldCommits.h"

namespace quorvella
{

bool writeComparePage (const juce::File& page, const juce::var& metrics, const juce::var& comparison, const juce::MemoryBlock& plotPng,
                       const juce::File& rendered, const juce::File& reference)
{
    ComparePageMedia media { plotPng.isEmpty() ? juce::String() : dataUri ("image/png", plotPng), {} };

    // A file that pageClip gives no clip for is left out and the page is still written, so a
    // missing clip does not show in the return value.
    for (const auto& [label, content, target] : { std::tuple ("rendered", writtenContentOf (rendered), rendered), std::tuple ("reference", reference, reference) })
        if (auto clip = pageClip (label, content, target, page.getParentDirectory()))
            media.clips.push_back (std::move (*clip));

    const ComparePageFacts facts { harnessVersion(), juce::Time::getCurrentTime().toISO8601 (true), juce::SystemStats::getComputerName() };
    return replaceFileWithText (page, formatComparePage (metrics, comparison, facts, media));
}

} // namespace quorvella
