#include "CheckRegistry.h"

#include "CheckFindings.h"
#include "CheckOrder.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Filled while the program's static objects are made, in whatever order they are made.
    std::vector<CheckDeclaration>& registered()
    {
        static std::vector<CheckDeclaration> checks;
        return checks;
    }

    // The checks in the order's order; those it leaves out after them, as they were declared.
    std::vector<CheckDeclaration> inOrder (std::vector<CheckDeclaration> checks, const juce::StringArray& order)
    {
        const auto place = [&] (const CheckDeclaration& check)
        {
            const auto index = order.indexOf (check.name);
            return index >= 0 ? index : order.size();
        };

        std::stable_sort (checks.begin(), checks.end(), [&] (const auto& a, const auto& b) { return place (a) < place (b); });
        return checks;
    }

    // The names that stand more than once among these, each once, in the order they first stand.
    juce::StringArray repeated (const juce::StringArray& names)
    {
        juce::StringArray twice;

        for (int i = 0; i < names.size(); ++i)
            if (names.indexOf (names[i], false, i + 1) > i)
                twice.addIfNotAlreadyThere (names[i]);

        return twice;
    }

    // The result under the declaration's name: a result that is not applicable has its figures
    // led by NAME: "not applicable", the figures it gave after it.
    CheckResult named (const CheckDeclaration& check, CheckResult result)
    {
        result.name = check.name;

        if (! result.applicable)
        {
            auto figures = jsonObject ({ { check.name, "not applicable" } });

            if (auto* given = result.measured.getDynamicObject())
                for (const auto& [member, value] : given->getProperties())
                    figures.getDynamicObject()->setProperty (member, value);

            result.measured = figures;
        }

        return result;
    }
}

CheckRegistration::CheckRegistration (const CheckDeclaration& check)
{
    registered().push_back (check);
}

const std::vector<CheckDeclaration>& declaredChecks()
{
    static const auto checks = inOrder (registered(), suiteOrder());
    return checks;
}

juce::StringArray registerFaults (const std::vector<CheckDeclaration>& declared, const juce::StringArray& order)
{
    juce::StringArray names, faults;

    for (const auto& check : declared)
        names.add (check.name);

    for (const auto& name : repeated (names))
        faults.add ("check \"" + name + "\" is declared more than once");

    auto declaredOnce = names;
    declaredOnce.removeDuplicates (false);

    for (const auto& name : declaredOnce)
        if (! order.contains (name))
            faults.add ("check \"" + name + "\" is declared but not in the suite's order (check/CheckOrder.cpp)");

    for (const auto& name : repeated (order))
        faults.add ("the suite's order names \"" + name + "\" more than once");

    auto orderedOnce = order;
    orderedOnce.removeDuplicates (false);

    for (const auto& name : orderedOnce)
        if (! names.contains (name))
            faults.add ("the suite's order names \"" + name + "\", which no check declares");

    return faults;
}

juce::StringArray suiteRegisterFaults()
{
    return registerFaults (declaredChecks(), suiteOrder());
}

CheckResult runDeclaredCheck (const CheckDeclaration& check, const InstanceMaker& make, int level, PluginTraits plugin)
{
    if (level < check.runsFrom)
        return named (check, verdict (Verdict::skipped, formatText ("runs from level %d", check.runsFrom), jsonObject ({}), {}));

    if ((check.needs == CheckNeeds::midiInput && ! plugin.takesMidi) || (check.needs == CheckNeeds::audioInput && ! plugin.takesAudio))
        return named (check, verdict (Verdict::skipped, "needs a plugin with " + needsName (check.needs), jsonObject ({}), {}));

    return named (check, check.run (make, level));
}

} // namespace quorvella
