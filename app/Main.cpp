// The process entry: START_JUCE_APPLICATION's, with one step before the application starts. A
// render mode whose synth could hang or crash the harness is handed to a supervised copy of the
// process here, while the process is still one thread with nothing started, so that the copy
// can be a plain fork of it.

#include "CommandModes.h"
#include "SynthHarnessApplication.h"
#include "common/CommandLine.h"
#include "common/ConsoleOutput.h"
#include "render/SynthSupervision.h"

#if ! JUCE_WINDOWS
namespace juce
{
    // Where juce_core keeps main's arguments, from which the application's command line is read.
    extern const char* const* juce_argv;
    extern int juce_argc;
}
#endif

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wmissing-prototypes")

JUCE_CREATE_APPLICATION_DEFINE (quorvella::SynthHarnessApplication)

extern "C" JUCE_MAIN_FUNCTION
{
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;

   #if ! JUCE_WINDOWS
    juce::juce_argc = argc;
    juce::juce_argv = const_cast<const char**> (argv);
   #endif

    const auto tokens = quorvella::tokeniseCommandLine (juce::JUCEApplicationBase::getCommandLineParameters());

    if (const auto* mode = quorvella::chosenCommandMode (tokens); mode != nullptr && mode->supervision != nullptr)
        if (const auto exitCode = quorvella::superviseBeforeStart (*mode->supervision, tokens, quorvella::processConsole()))
            return *exitCode;

    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
