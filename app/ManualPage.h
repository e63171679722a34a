#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The harness's manual page (man(7) macros), made from the option table, the checks, and the
    exit code table as --help and README are: its modes, options by mode, checks, exit status,
    environment, files and examples. */
juce::String manualPage();

/** Text made safe for a roff line: backslashes, hyphens (which become minus signs, as options
    are written), a leading period or apostrophe, and each character beyond ASCII as its
    Unicode escape. */
juce::String roffText (const juce::String&);

} // namespace quorvella
