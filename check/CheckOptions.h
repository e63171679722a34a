#pragma once

#include "CheckSuite.h"
#include "render/RenderOptions.h"

namespace quorvella
{

/** The settings of one run of the check suite: the render options that apply (the synth, its
    class, patch and parameter settings, the time limit of each check and the JUnit report) and
    the suite's own, as parseCheckOptions reads them (the defaults are the option table's). */
struct CheckOptions
{
    SynthChoice synth;
    TimeLimit timeLimit;
    juce::String junitPath;
    juce::String reportPath;
    juce::StringArray checks;           // those to run, in the suite's order
    int level = 0;
    juce::String htmlPath;              // the HTML page of the checks (empty: none)
    juce::String audioFolder;           // where the judged audio goes (empty: nowhere; beside the page when only it is named)
    bool audioOfEveryCheck = false;     // not only of the checks that did not pass

    /** One message for each value the suite cannot start with, in the order the suite reads
        them: the build's own checks against the suite's order (suiteRegisterFaults), the level,
        the checks named, the outputs, the time limit. */
    juce::StringArray refusals;
};

/** Reads the check suite's options and the render options that apply (the rows of the option
    table, common/CommandLineOptions.cpp), checking every value: a value its row refuses, a check
    name the suite does not have and two outputs naming one file are refused; so is any run of a
    build whose checks and the suite's order do not match. */
CheckOptions parseCheckOptions (const juce::StringArray& tokens);

} // namespace quorvella
