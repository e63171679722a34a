// Writes the manual page and the bash completion, both made from the option table, to the two
// paths given (at build time, for the install tree). Exit code 2 when one cannot be written.

#include "BashCompletion.h"
#include "ManualPage.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: quorvella-docs MANUAL-PAGE BASH-COMPLETION\n");
        return 2;
    }

    const auto write = [] (const char* path, const juce::String& text)
    {
        if (juce::File (juce::String::fromUTF8 (path)).replaceWithText (text, false, false, "\n"))
            return true;

        std::fprintf (stderr, "quorvella-docs: could not write %s\n", path);
        return false;
    };

    return write (argv[1], quorvella::manualPage()) && write (argv[2], quorvella::bashCompletion()) ? 0 : 2;
}
