#include "PrivateSharedMemory.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// Every test program runs its tests on a thread that is the framework's message thread, as the
// harness itself does (plugin hosting and state changes expect it), and with a /dev/shm of its
// own (see PrivateSharedMemory.h).
int main (int argc, char** argv)
{
    quorvella::test::usePrivateSharedMemory();
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
