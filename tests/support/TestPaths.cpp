// The build's own facts, which the build system gives this source alone as definitions.

#include "TestPaths.h"

namespace quorvella::test
{

// The path definitions have to expand to string literals holding absolute paths, since juce::File
// takes a relative one for a mistake.
juce::File harnessExecutable()        { return juce::File (QUORVELLA_HARNESS_EXE); }
juce::File referenceSynthBundle()     { return juce::File (QUORVELLA_REFERENCE_SYNTH); }
juce::File referenceNoInputBundle()   { return juce::File (QUORVELLA_REFERENCE_NOINPUT); }
juce::File referenceTenOutputBundle() { return juce::File (QUORVELLA_REFERENCE_TENOUT); }
juce::File referencePairBundle()      { return juce::File (QUORVELLA_REFERENCE_PAIR); }
juce::File referenceUnicodeBundle()   { return juce::File (QUORVELLA_REFERENCE_UNICODE); }
juce::File plainSynthBundle()         { return juce::File (QUORVELLA_PLAIN_SYNTH); }
juce::File examplesFolder()           { return juce::File (QUORVELLA_EXAMPLES_DIR); }
// The readme, the schemas and the validator script are looked up below the source folder, so the
// tests see the files as they stand there.
juce::File projectReadme()            { return juce::File (QUORVELLA_SOURCE_DIR).getChildFile ("README.md"); }
juce::File schemasFolder()            { return juce::File (QUORVELLA_SOURCE_DIR).getChildFile ("schemas"); }
juce::File jsonValidatorScript()      { return juce::File (QUORVELLA_SOURCE_DIR).getChildFile ("tests/contracts/validate_json.py"); }

juce::File testOutputFolder()
{
    const juce::File folder (QUORVELLA_TEST_OUTPUT_DIR);
    // Makes missing parent folders too and succeeds when the folder is already there, so the
    // function can be called repeatedly and in whatever order the tests run.
    folder.createDirectory();
    return folder;
}

// Used as a bare expression, not as a string: the definition needs a value that converts to bool.
bool harnessCountsAllocations()       { return QUORVELLA_HARNESS_COUNTS_ALLOCATIONS; }

#if JUCE_LINUX
// Under the same condition as the declarations in the header, so that builds for other platforms
// need not supply these three definitions.
juce::File execRefusingLauncher()     { return juce::File (QUORVELLA_EXEC_REFUSING_LAUNCHER); }
juce::File referenceSynthLv2Bundle()  { return juce::File (QUORVELLA_REFERENCE_SYNTH_LV2); }
juce::File workerToneBundle()         { return juce::File (QUORVELLA_WORKER_TONE); }
#endif

} // namespace quorvella::test
