// The process entry: START_JUCE_APPLICATION's, except that a command mode runs here in place of
// the application, which is the window mode. A render mode is handed to its supervised copy
// before anything has started, so that the copy can be a plain fork of this process. A copy a
// supervisor started again learns its role from the first argument.

#include "CommandModes.h"
#include "SynthHarnessApplication.h"
#include "common/CommandLine.h"
#include "common/ConsoleOutput.h"
#include "platform/Processes.h"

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

    auto tokens = quorvella::processCommandLineTokens();
    const auto copy = quorvella::platform::takeCopyRole (tokens);

    if (const auto* mode = quorvella::chosenCommandMode (tokens))
        return quorvella::runCommandMode (*mode, tokens, copy, quorvella::processConsole());

    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
