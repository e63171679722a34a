#pragma once

// Free of the framework: the instrument is built on the VST3 SDK's own classes.

#include <cstdint>

namespace plain
{

/** A value that moves to each new target in a straight line over a fixed number of samples, so
    that a setting which jumps changes the sound without a step. A new target while it moves
    starts a new line from where it stands. */
class LinearRamp
{
public:
    /** How many samples a move takes (at least one); a move under way keeps its own. */
    void setLength (int32_t samples)  { length = samples > 0 ? samples : 1; }

    /** Starts a move to target, unless that is the target already. */
    void setTarget (double newTarget)
    {
        if (newTarget == target)
            return;

        target = newTarget;
        remaining = length;
        step = (target - value) / remaining;
    }

    /** Stands at the target at once. */
    void jumpToTarget()
    {
        value = target;
        remaining = 0;
    }

    /** Sets the target and stands at it at once. */
    void jump (double newTarget)
    {
        target = newTarget;
        jumpToTarget();
    }

    /** The value for the next sample. */
    double next()
    {
        if (remaining > 0)
            value = --remaining == 0 ? target : value + step;

        return value;
    }

private:
    double value = 0.0;
    double target = 0.0;
    double step = 0.0;
    int32_t length = 1;
    int32_t remaining = 0;
};

} // namespace plain
