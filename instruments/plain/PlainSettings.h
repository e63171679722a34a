#pragma once

// Free of the framework: the instrument is built on the VST3 SDK's own classes.

#include "plain/PlainParameters.h"

#include <optional>
#include <string>
#include <string_view>

namespace Steinberg
{
class IBStream;
}

/* The instrument's settings and their saved form, the VST3 component state (and so a patch
   file's decoded payload): one line of UTF-8 text, the word "plainsynth" and then KEY=VALUE
   words, separated by spaces:

       plainsynth volume=0.5 octave=0 bright=0

     volume  the Volume parameter's value, a decimal number from 0 to 1 (written with the fewest
             digits that read back as the same number)
     octave  the transposition in octaves, a whole number from -2 to 2
     bright  1 when each voice adds its second harmonic, else 0

   Reading it is lenient where it can be and strict where it must be: the words may be separated
   by any ASCII white space, a key that is missing keeps its default, and an unknown word, or a
   value that is not a number of its key's range, is skipped (that key keeps its default); text
   that does not start with the word "plainsynth", or is longer than maxStateBytes, is refused.
   The processor and the edit controller both read it with the functions here. */

namespace plain
{

struct PlainSettings
{
    double volume = defaultVolume;
    int octave = 0;
    bool bright = false;
};

/** The longest state text that is read; a longer one is refused. */
constexpr size_t maxStateBytes = 4096;

/** The saved form of these settings. */
std::string settingsText (const PlainSettings& settings);

/** The settings a saved form holds; nothing when it is refused. */
std::optional<PlainSettings> parseSettingsText (std::string_view text);

/** Writes the saved form to a state stream; false when the stream takes less than all of it. */
bool writeSettings (Steinberg::IBStream& stream, const PlainSettings& settings);

/** Reads the saved form from a state stream, to its end; nothing when it is refused. */
std::optional<PlainSettings> readSettings (Steinberg::IBStream& stream);

} // namespace plain
