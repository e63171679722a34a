/*
 * Keeps the declared checks in one list, ordered by position as each static registration adds its
 * own.
 */
#include "CheckRegistry.h"

namespace quorvella
{

namespace
{
    // Filled while the program's static objects are made, before anything reads it.
    std::vector<CheckDeclaration>& registry()
    {
        // Made on first use, so it exists for whichever source registers first.
        static std::vector<CheckDeclaration> checks;
        return checks;
    }
}

CheckRegistration::CheckRegistration (const CheckDeclaration& check)
{
    auto& checks = registry();
    jassert (std::none_of (checks.begin(), checks.end(), [&] (const auto& c) { return juce::String (c.name) == check.name || c.position == check.position; }));
    // Inserting in place keeps the order whatever the sequence of registration: 20 arriving after
    // 10 and 30 lands between them.
    checks.insert (std::upper_bound (checks.begin(), checks.end(), check,
                                     [] (const auto& a, const auto& b) { return a.position < b.position; }),
                   check);
}

const std::vector<CheckDeclaration>& declaredChecks()
{
    return registry();
}

} // namespace quorvella
