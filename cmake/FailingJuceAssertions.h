#pragma once

// The JUCE modules' configuration header (JUCE_APP_CONFIG_HEADER) in a build with JUCE's
// assertions compiled in (QUORVELLA_JUCE_ASSERTIONS, see cmake/QuorvellaJuce.cmake). The framework
// includes it ahead of its own definitions, so that every jassert and jassertfalse that fails, the
// framework's, the harness's and the tests' alike, calls failed() (FailingJuceAssertions.cpp)
// where the framework on its own would only log the failure and go on past it.

namespace quorvella::juceAssertions
{
    /** Prints "JUCE assertion failed at FILE:LINE" (and, under a sanitizer, the stack) on standard
        error and ends the process with SIGABRT, unless the suppressions file lets the assertion
        pass: then it returns, and the framework goes on as in a release build. */
    void failed (const char* file, int line) noexcept;
}

#define JUCE_LOG_CURRENT_ASSERTION ::quorvella::juceAssertions::failed (__FILE__, __LINE__);
