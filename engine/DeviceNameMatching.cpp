/*
 * Scores device names by the words they share, so that a device known under one name can be paired
 * with a similar name in another list.
 */
#include "DeviceNameMatching.h"

namespace quorvella
{

namespace
{
    const juce::StringArray& stopWords()
    {
        static const juce::StringArray words { "microphone", "speakers", "asio", "wdm", "input", "output",
                                               "audio", "device", "primary", "sound", "the", "of" };
        return words;
    }
}

juce::StringArray deviceNameWords (const juce::String& name)
{
    juce::StringArray words;
    words.addTokens (name.toLowerCase().removeCharacters ("()-"), " ", {});
    words.removeEmptyStrings();
    return words;
}

int deviceNameScore (const juce::String& hint, const juce::String& candidate)
{
    const auto candidateWords = deviceNameWords (candidate);
    int score = 0;

    // Hint "Speakers (Studio USB Audio)" against "Studio USB ASIO": "speakers" and "audio" are
    // stop words, "studio" and "usb" count, so the score is 2.
    for (const auto& word : deviceNameWords (hint))
        if (! stopWords().contains (word) && word.length() > 2 && candidateWords.contains (word))
            ++score;

    return score;
}

int bestMatchingDevice (const juce::String& hint, const juce::StringArray& candidates)
{
    if (candidates.isEmpty())
        return -1;

    int best = 0, bestScore = 0;

    for (int i = 0; i < candidates.size(); ++i)
    {
        const auto score = deviceNameScore (hint, candidates[i]);

        // Strictly greater keeps the earlier of two equal scores; with >= the last would win.
        if (score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }

    return best;
}

} // namespace quorvella
