#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

class ConsoleOutput;

/** A render's progress on standard error, for people watching a terminal: once the render has
    run for a second, how much audio is done (of how much) and how fast, rewritten in place a
    few times a second and removed at the end. Nothing at all is shown when standard error is
    not a terminal. */
class RenderProgress
{
public:
    /** expectedSamples: the render's length, a tail not counted. */
    RenderProgress (ConsoleOutput&, double sampleRate, int expectedSamples);

    /** Removes the progress line, if one was shown. */
    ~RenderProgress();

    /** Called as the render goes on, with the number of samples rendered so far. */
    void update (juce::int64 samplesDone);

private:
    ConsoleOutput& console;
    const double sampleRate;
    const int expectedSamples;
    const bool onTerminal;
    const double startMs;
    double lastShownMs = 0.0;
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE (RenderProgress)
};

/** The progress line's text: "RenderRunner: 12.5 of 60.0 s rendered (20 %), 8.3 x real time";
    past the expected length "RenderRunner: 61.2 s rendered (tail), ...". */
juce::String describeRenderProgress (juce::int64 samplesDone, int expectedSamples, double sampleRate, double elapsedSeconds);

} // namespace quorvella
