/*
 * Gathers a plugin's parameters once into a list, with two hash maps that hold positions in it,
 * then answers exact look-ups from the maps and ranks the whole list for suggestions. The entries
 * keep plain pointers to the parameters, so the plugin instance must outlive the lookup.
 */
#include "ParameterLookup.h"

#include <algorithm>

namespace quorvella
{

namespace
{
    // Enough to tell any two real parameter names apart; beyond it a name's tail changes nothing
    // about which are closest, and the comparison stays short whatever length is asked for.
    constexpr int comparedCharacters = 64;

    // Gives one element per character rather than per byte, so an accented letter counts as a
    // single edit.
    std::u32string compared (const juce::String& text)
    {
        std::u32string characters;
        const auto lower = text.toLowerCase();
        auto p = lower.getCharPointer();

        for (int i = 0; i < comparedCharacters && ! p.isEmpty(); ++i)
            characters.push_back (static_cast<char32_t> (p.getAndAdvance()));

        return characters;
    }

    // Keeps two rows of the distance table: previous[j] is the cost of turning the first i - 1
    // characters of a into the first j of b. From "cutof" to "cutoff" the result is 1.
    size_t editDistance (const std::u32string& a, const std::u32string& b)
    {
        std::vector<size_t> previous (b.size() + 1), current (previous.size());

        for (size_t j = 0; j < previous.size(); ++j)
            previous[j] = j;

        for (size_t i = 1; i <= a.size(); ++i)
        {
            current[0] = i;

            for (size_t j = 1; j <= b.size(); ++j)
                current[j] = std::min ({ previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), previous[j] + 1, current[j - 1] + 1 });

            std::swap (previous, current);
        }

        return previous.back();
    }
}

juce::String ParameterLookup::idOf (juce::AudioPluginInstance& instance, int index)
{
    if (auto* hosted = instance.getHostedParameter (index))
        return hosted->getParameterID();

    return juce::String (index);
}

ParameterLookup::ParameterLookup (juce::AudioPluginInstance& instance)
{
    for (auto* parameter : instance.getParameters())
    {
        const auto name = parameter->getName (1024), id = idOf (instance, parameter->getParameterIndex());
        // The size is the position the entry is about to take, so this must come before the
        // push_back. For duplicates, emplace keeps the first one.
        byId.emplace (id, entries.size());
        byName.emplace (name, entries.size());
        entries.push_back ({ parameter, name, id, compared (name), compared (id) });
    }
}

juce::AudioProcessorParameter* ParameterLookup::find (const juce::String& name) const
{
    // IDs go first: a parameter whose ID is "3" wins over another one named "3".
    if (const auto found = byId.find (name); found != byId.end())
        return entries[found->second].parameter;

    if (const auto found = byName.find (name); found != byName.end())
        return entries[found->second].parameter;

    return nullptr;
}

juce::StringArray ParameterLookup::closest (const juce::String& name) const
{
    const auto wanted = compared (name);
    std::vector<std::pair<size_t, size_t>> ranked;     // distance, entry

    for (size_t i = 0; i < entries.size(); ++i)
        ranked.emplace_back (std::min (editDistance (wanted, entries[i].comparedName), editDistance (wanted, entries[i].comparedId)), i);

    // A stable sort keeps equally distant parameters in the plugin's order.
    std::stable_sort (ranked.begin(), ranked.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray closest;

    for (size_t i = 0; i < ranked.size() && i < 3; ++i)
        closest.add (describe (*entries[ranked[i].second].parameter));

    return closest;
}

juce::String ParameterLookup::describe (const juce::AudioProcessorParameter& parameter) const
{
    // A plugin's parameters are listed in the order of their indices.
    const auto index = static_cast<size_t> (parameter.getParameterIndex());
    // An index of -1 becomes a huge size_t, so it also falls back to the plain number.
    const auto id = index < entries.size() ? entries[index].id : juce::String (parameter.getParameterIndex());
    return "\"" + parameter.getName (256) + "\" (id " + id + ")";
}

} // namespace quorvella
