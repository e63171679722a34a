#pragma once

#include "CheckSuite.h"
#include "render/RenderOptions.h"

namespace quorvella
{

/** The settings of one run of the check suite: the render options that apply (the synth, its
    class, patch and parameter settings, the time limit of each check and the JUnit report) and
    the suite's own. */
struct CheckOptions
{
    SynthChoice synth;
    TimeLimit timeLimit;
    juce::String junitPath;
    juce::String reportPath { "tasks/agent-results/agent-check.json" };
    juce::StringArray checks;           // those to run, in the suite's order
    int level = defaultCheckLevel;
    juce::String audioFolder;           // where the judged audio goes (empty: nowhere)
    bool audioOfEveryCheck = false;     // not only of the checks that did not pass

    /** One message for each value the suite cannot start with, in the order the suite reads
        them: the build's own checks against the suite's order (suiteRegisterFaults), the level,
        the checks named, the outputs, the time limit. */
    juce::StringArray refusals;
};

/** Reads the check suite's options ("--check-only=", "--check-skip=", "--report=",
    "--check-level=", "--check-audio=", "--check-audio-all") and the render options that apply
    ("--synth=", "--plugin=", "--patch=", every "--param=", "--timeout=", "--junit="), checking
    every value: a level that is not a whole number from 1 to 10, a check name the suite does not
    have, two outputs naming one file and a time limit that is not a positive number of seconds
    are refused; so is any run of a build whose checks and the suite's order do not match. */
CheckOptions parseCheckOptions (const juce::StringArray& tokens);

} // namespace quorvella
