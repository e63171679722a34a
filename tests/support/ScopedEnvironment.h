#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace quorvella::test
{

/** Sets or unsets environment variables of this process and restores their earlier values when
    it goes. */
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;

    ~ScopedEnvironment()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            apply (it->first, it->second);
    }

    ScopedEnvironment& set (const std::string& name, const std::optional<std::string>& value)
    {
        const auto* current = std::getenv (name.c_str());
        saved.emplace_back (name, current != nullptr ? std::optional<std::string> (current) : std::nullopt);
        apply (name, value);
        return *this;
    }

    ScopedEnvironment& unset (const std::string& name) { return set (name, std::nullopt); }

private:
    static void apply (const std::string& name, const std::optional<std::string>& value)
    {
       #if JUCE_WINDOWS
        // The C runtime mirrors this into the process's environment block; an empty value removes
        // the variable.
        ::_putenv_s (name.c_str(), value.has_value() ? value->c_str() : "");
       #else
        if (value.has_value())
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
       #endif
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};

} // namespace quorvella::test
