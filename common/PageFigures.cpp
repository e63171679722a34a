/*
 * Flattens a JSON value into a list of paths and texts, then writes that list as an HTML table.
 * The paths are built on the way down the value, and each row uses its path twice: shortened as
 * the visible name, whole as the cell's data-figure.
 */
#include "PageFigures.h"

#include "JsonText.h"
#include "MarkupText.h"

#include <vector>

namespace quorvella
{

namespace
{
    using Figures = std::vector<std::pair<juce::String, juce::String>>;

    void collectFigures (const juce::String& path, const juce::var& value, Figures& figures)
    {
        // An empty object or array falls through to the last branch, so it still gets a row
        // instead of vanishing from the table.
        if (auto* object = value.getDynamicObject(); object != nullptr && ! object->getProperties().isEmpty())
        {
            for (const auto& member : object->getProperties())
                collectFigures (path + "." + member.name.toString(), member.value, figures);
        }
        else if (const auto* array = value.getArray(); array != nullptr && ! array->isEmpty())
        {
            for (int i = 0; i < array->size(); ++i)
                collectFigures (path + "[" + juce::String (i) + "]", (*array)[i], figures);
        }
        else
        {
            figures.emplace_back (path, pageFigureText (value));
        }
    }
}

juce::String pageFigureText (const juce::var& value)
{
    return value.isString() ? value.toString() : toJsonText (value);
}

void writePageFigureTable (juce::MemoryOutputStream& out, const juce::String& member, const juce::String& caption, const juce::var& value)
{
    Figures figures;
    collectFigures (member, value, figures);

    out << "<div class=\"table-wrap\"><table class=\"figures\"><caption>" << caption << "</caption>\n";

    for (const auto& [path, text] : figures)
    {
        // For member "measured", the path "measured.releaseS" is shown as "releaseS" and
        // "measured[2]" as "[2]". A path equal to the member means the value is itself a single
        // figure, which would leave no name.
        const auto name = path == member ? juce::String ("value") : path.substring (member.length()).trimCharactersAtStart (".");
        out << "<tr><th scope=\"row\">" << htmlEscaped (name) << "</th><td data-figure=\"" << htmlEscaped (path) << "\">"
            << htmlEscaped (text) << "</td></tr>\n";
    }

    out << "</table></div>\n";
}

} // namespace quorvella
