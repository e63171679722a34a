#pragma once

#include <juce_core/juce_core.h>

namespace quorvella::test
{

/** Artefacts of this build that the tests use, as the build system placed them. */
inline juce::File harnessExecutable()        { return juce::File (QUORVELLA_HARNESS_EXE); }
inline juce::File referenceSynthBundle()     { return juce::File (QUORVELLA_REFERENCE_SYNTH); }
inline juce::File referenceNoInputBundle()   { return juce::File (QUORVELLA_REFERENCE_NOINPUT); }
inline juce::File referenceTenOutputBundle() { return juce::File (QUORVELLA_REFERENCE_TENOUT); }
inline juce::File referencePairBundle()      { return juce::File (QUORVELLA_REFERENCE_PAIR); }
/** The reference instrument behind a factory that names its class only in Unicode. */
inline juce::File referenceUnicodeBundle()   { return juce::File (QUORVELLA_REFERENCE_UNICODE); }
inline juce::File examplesFolder()           { return juce::File (QUORVELLA_EXAMPLES_DIR); }
inline juce::File projectReadme()            { return juce::File (QUORVELLA_SOURCE_DIR).getChildFile ("README.md"); }

#if JUCE_LINUX
/** A VST3 bundle that nobody on this project wrote (Debian's zam-plugins): a mono equaliser. */
inline juce::File thirdPartyBundle()         { return juce::File ("/usr/lib/vst3/ZamEQ2.vst3"); }
#endif

} // namespace quorvella::test
