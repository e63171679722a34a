#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvella
{

/** Why a path given as an input file is not read: nothing for a regular file (or a link to
    one); otherwise a phrase that completes "could not read PATH: " ("it is a pipe or socket, not
    a regular file", ...). Pipes, sockets, terminals and devices are refused, not read: one with
    no writer would be waited on for ever, and a device such as /dev/zero never ends. */
std::optional<juce::String> whyNotARegularFile (const juce::File&);

/** What to add to a message about an input that was not read when its path names something
    other than a regular file (": it is a pipe, socket or terminal, not a regular file"); empty
    otherwise, a missing file included (its messages say enough). */
juce::String nonRegularFileRemark (const juce::File&);

/** The file's content when it is UTF-8 text without NUL bytes (a leading byte-order mark
    dropped); nothing for anything else, or a file that cannot be read. (The framework takes
    invalid UTF-8 into its strings as it is, and then reads past a cut-off sequence's end.) */
std::optional<juce::String> readUtf8Text (const juce::File&);

} // namespace quorvella
