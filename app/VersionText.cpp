/*
 * Gathers the lines for --version, naming only the plugin formats whose JUCE_PLUGINHOST_ macro was
 * on when this was compiled.
 */
#include "VersionText.h"

#include "common/HarnessVersion.h"
#include "platform/Vst3ModuleProbe.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvella
{

juce::StringArray versionLines()
{
    juce::StringArray formats;

   #if JUCE_PLUGINHOST_VST3
    formats.add ("VST3");
   #endif
   #if JUCE_PLUGINHOST_LV2
    formats.add ("LV2");
   #endif

    // With both formats the last line reads "hosts VST3 and LV2 plugins"; with one, the "and"
    // drops out.
    return { "quorvella-harness " + harnessVersion(),
             "JUCE " + juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "." + juce::String (JUCE_BUILDNUMBER),
             "VST3 SDK " + platform::hostedVst3SdkVersion(),
             "hosts " + formats.joinIntoString (" and ") + " plugins" };
}

} // namespace quorvella
