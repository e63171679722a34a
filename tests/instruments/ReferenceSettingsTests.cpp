#include "instruments/reference/ReferenceSettings.h"

#include <gtest/gtest.h>

namespace reference
{

// A patch names a fault in its state: each fault is read back from its own name, and saved under
// it, so no two faults share one.
TEST (ReferenceSettings, EveryFaultIsReadFromItsOwnNameAndSavedUnderIt)
{
    for (size_t index = 0; index < std::size (faultNames); ++index)
    {
        const auto fault = static_cast<Fault> (index);
        const juce::String name (faultNames[index]);
        SCOPED_TRACE (name);

        const auto read = ReferenceSettings::fromJson (R"({"fault": ")" + name + R"("})");
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->fault, fault);

        // The default, "none", is left out of the saved state.
        ReferenceSettings settings;
        settings.fault = fault;
        EXPECT_EQ (juce::JSON::parse (settings.toJson())["fault"].toString(), fault == Fault::none ? juce::String() : name);
    }
}

} // namespace reference
