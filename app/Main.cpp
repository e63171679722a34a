#include "SynthHarnessApplication.h"

START_JUCE_APPLICATION (quorvella::SynthHarnessApplication)
