#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvella
{

/** A written output not yet put in place: the complete file that holds its content, and the
    target it is to become — moved over it, or, for a target that cannot be replaced whole (a file
    that may be written in a folder that may not), copied into it. */
struct PendingCommit
{
    juce::File written;
    juce::File target;
    bool intoTarget = false;    // copied into the target in place rather than moved over it

    bool operator== (const PendingCommit&) const;
};

/** While one lives, the outputs this process completes are held back instead of put in place:
    a command's outputs then change together with the result it reports, once whoever runs the
    command has accepted that result (a supervised copy's supervisor, a batch its job's), and not
    at all when it is not accepted (the copy hung, crashed, ended by itself or was stopped). One
    at a time in a process; an output completed again for the same target replaces the earlier. */
class HeldCommits
{
public:
    HeldCommits();

    /** Deletes the written files of what was not taken. */
    ~HeldCommits();

    HeldCommits (const HeldCommits&) = delete;
    HeldCommits& operator= (const HeldCommits&) = delete;

    /** What was held, in the order the outputs were completed; none are held afterwards. */
    std::vector<PendingCommit> take();

    /** Holds a completed output: the one that is holding, if any; false when none is. */
    static bool hold (const PendingCommit&);

    /** What the one that is holding holds, taken off it (none when none is): a process that
        runs one command after another hands each one's outputs on with its result. */
    static std::vector<PendingCommit> takeHeld();
};

/** The file that holds what a target is to become: the written file of an output held back for
    it, or else the target itself (an output read back once written, to plot or compare it). */
juce::File writtenContentOf (const juce::File& target);

/** Puts held outputs in place, in order, while no other process of the harness does so (waiting
    until it has). Returns the targets that could not be (their written files are deleted); empty
    when every one was. */
juce::Array<juce::File> carryOut (const std::vector<PendingCommit>&);

/** Deletes held outputs' written files: their targets stay as they were. */
void discard (const std::vector<PendingCommit>&);

/** Held outputs as text to hand to another process (JSON: their full paths), and back; entries
    that are not such are skipped. */
juce::String commitsToText (const std::vector<PendingCommit>&);
std::vector<PendingCommit> commitsFromText (const juce::String&);

/** Puts one completed output in place now: moves the written file over the target, or copies
    it into the target and deletes it. False when that failed (the written file is deleted). */
bool putInPlace (const PendingCommit&);

} // namespace quorvella
