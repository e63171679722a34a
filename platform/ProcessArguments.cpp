/*
 * Rebuilds the argument list from the operating system's own record, so no caller has to pass it
 * on from main; the list is empty when that record cannot be read.
 */
#include "ProcessArguments.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#else
 #include <cstring>
#endif

namespace quorvella::platform
{

std::vector<std::string> processArguments()
{
    std::vector<std::string> arguments;

   #if JUCE_WINDOWS
    int count = 0;

    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 0; i < count; ++i)
            arguments.push_back (juce::String (wide[i]).toStdString());

        LocalFree (wide);
    }
   #else
    juce::MemoryBlock bytes;
    juce::File ("/proc/self/cmdline").loadFileAsData (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());

    for (size_t start = 0; start < bytes.getSize();)
    {
        // Bounded by the bytes left, so a last argument without a terminating zero ends with the
        // block.
        const auto length = ::strnlen (data + start, bytes.getSize() - start);
        arguments.emplace_back (data + start, length);
        // Steps over the terminator as well: "a\0\0b\0" gives "a", "" and "b", so empty arguments
        // keep their place.
        start += length + 1;
    }
   #endif

    return arguments;
}

} // namespace quorvella::platform
