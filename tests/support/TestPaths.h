#pragma once

#include <juce_core/juce_core.h>

namespace quorvella::test
{

/** Artefacts of this build that the tests use, as the build system placed them. (They are
    compiled into one source of their own, so that every other test source compiles the same in
    every build folder.) */
juce::File harnessExecutable();
juce::File referenceSynthBundle();
juce::File referenceNoInputBundle();
juce::File referenceTenOutputBundle();
juce::File referencePairBundle();
/** The reference instrument behind a factory that names its class only in Unicode. */
juce::File referenceUnicodeBundle();
/** The instrument built without the framework, on the VST3 SDK's own classes: two plugin classes,
    "PlainSynth" (MIDI-controller stand-ins) and "PlainSynth Unmapped". */
juce::File plainSynthBundle();
juce::File examplesFolder();
juce::File projectReadme();
/** The JSON Schemas of the harness's outputs (schemas/ in the source tree). */
juce::File schemasFolder();
/** The script that validates JSON documents against one of those schemas. */
juce::File jsonValidatorScript();

/** The folder below the build folder where tests leave what a person may want to look at
    afterwards (a page's screenshot); made when asked for. */
juce::File testOutputFolder();

/** Whether this build's harness counts a synth's allocations (the sanitizer builds' does not). */
bool harnessCountsAllocations();

#if JUCE_LINUX
/** A VST3 bundle that nobody on this project wrote (Debian's zam-plugins): a mono equaliser. */
inline juce::File thirdPartyBundle()         { return juce::File ("/usr/lib/vst3/ZamEQ2.vst3"); }

/** The reference instrument's LV2 build: the same sources as referenceSynthBundle(). */
juce::File referenceSynthLv2Bundle();

/** An LV2 instrument whose sound arrives through the LV2 worker: its first processing call
    schedules work that takes half a second. It exports the counters (C ints) "workerToneWorkStarted",
    "workerToneWorkFinished" and "workerToneFreedWhileWorking". */
juce::File workerToneBundle();

/** A program that starts the program given it as its first argument, with the rest as that
    program's arguments, under a seccomp filter that refuses every program the started one tries to
    start in turn (EACCES). */
juce::File execRefusingLauncher();
#endif

} // namespace quorvella::test
