#pragma once

#include "CheckSuite.h"

namespace quorvella
{

/** Writes the audio a check judged into a folder, each file whole or not at all: NAME-tested.wav
    (the render under test), NAME-reference.wav (what it was compared with, if anything) and
    NAME.png (their plot, with the difference). Returns the report's "audio" object naming the
    files written ({"tested", "reference", "plot"}, full paths); nothing when the check kept no
    audio or a file could not be written. */
std::optional<juce::var> writeCheckAudio (const CheckResult&, const juce::File& folder);

/** The names of the files writeCheckAudio may write for a check: tested, reference, plot. */
juce::StringArray checkAudioFileNames (const juce::String& checkName);

} // namespace quorvella
