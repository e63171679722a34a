#pragma once

// The JUnit writer is a report, not a measure of audio: it is common/JUnitReport.h. This header
// stands for it only until check/CheckCommand.cpp includes it from there.
#include "common/JUnitReport.h"
