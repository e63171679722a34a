// VST3 preset files (hosting/Vst3Preset.h): the bytes as the harness checks them before the VST3
// SDK's reader hands any of them to a plugin.

#include "FuzzSupport.h"

#include "hosting/Vst3Preset.h"

#include <cstring>

using namespace quorvella;

namespace
{
    bool insideFile (const Vst3PresetLayout::Chunk& chunk, size_t size)
    {
        return chunk.offset >= 0 && chunk.size >= 0 && chunk.offset + chunk.size <= static_cast<juce::int64> (size);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto parsed = parseVst3Preset (data, size);

    if (const auto* problem = std::get_if<juce::String> (&parsed))
    {
        QUORVELLA_FUZZ_CHECK (problem->isNotEmpty(), "an empty reason");
        return 0;
    }

    // What is accepted names a class in 32 hexadecimal digits and chunks that lie in the file.
    const auto& layout = std::get<Vst3PresetLayout> (parsed);
    QUORVELLA_FUZZ_CHECK (layout.classId.length() == 32 && layout.classId.containsOnly ("0123456789ABCDEF"), layout.classId);
    QUORVELLA_FUZZ_CHECK (insideFile (layout.componentState, size), juce::String (layout.componentState.offset));
    QUORVELLA_FUZZ_CHECK (! layout.controllerState.has_value() || insideFile (*layout.controllerState, size),
                          juce::String (layout.controllerState->offset));
    QUORVELLA_FUZZ_CHECK (size >= 48 && std::memcmp (data, "VST3", 4) == 0, "no header");
    return 0;
}
