#include "FailingJuceAssertions.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The sanitizers' runtime, where one is linked in.
extern "C" void __sanitizer_print_stack_trace() __attribute__ ((weak));

namespace quorvella::juceAssertions
{

namespace
{
    // Whether the suppressions file (QUORVELLA_JUCE_ASSERTION_SUPPRESSIONS) lists the place
    // ("PATH:LINE") under the kind: a line of the kind followed by the place's end, from a
    // folder's start ("assertion:juce_core/text/juce_String.cpp:2134"). Other lines are comments
    // or blank. Read at each failure, which is rare.
    bool isListed (const char* kind, const char* place)
    {
        auto* list = std::fopen (QUORVELLA_JUCE_ASSERTION_SUPPRESSIONS, "r");

        if (list == nullptr)
            return false;

        const auto placeLength = std::strlen (place);
        const auto kindLength = std::strlen (kind);
        char entry[4096];
        auto listed = false;

        while (! listed && std::fgets (entry, sizeof (entry), list) != nullptr)
        {
            entry[std::strcspn (entry, "\r\n")] = '\0';

            if (std::strncmp (entry, kind, kindLength) != 0)
                continue;

            const auto* end = entry + kindLength;
            const auto endLength = std::strlen (end);
            listed = endLength > 0 && endLength <= placeLength
                  && std::strcmp (place + placeLength - endLength, end) == 0
                  && (endLength == placeLength || place[placeLength - endLength - 1] == '/');
        }

        std::fclose (list);
        return listed;
    }

    // Whether the framework still runs: its message manager exists. An ordinary end of the
    // process shuts the framework down before its static objects are destroyed; a process ended
    // from under it, by exit() from a plugin's processBlock, destroys them while it runs.
    bool frameworkRuns()
    {
        return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    }
}

void failed (const char* file, int line) noexcept
{
    char place[4096];
    std::snprintf (place, sizeof (place), "%s:%d", file, line);

    if (isListed ("assertion:", place) || (isListed ("teardown:", place) && frameworkRuns()))
        return;

    std::fprintf (stderr, "JUCE assertion failed at %s\n", place);

    if (__sanitizer_print_stack_trace != nullptr)
        __sanitizer_print_stack_trace();

    std::fflush (stderr);
    std::abort();
}

} // namespace quorvella::juceAssertions
