// Whether the plugin still plays with its optional buses disabled and with a mono output.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    // Only the main buses a plugin cannot do without: the main output, and for a plugin that
    // takes no MIDI (an effect) its main input. Every other bus is disabled.
    Layout mainBusesOnly (Layout layout, bool takesMidi)
    {
        for (int i = takesMidi ? 0 : 1; i < layout.inputBuses.size(); ++i)
            layout.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();

        for (int i = 1; i < layout.outputBuses.size(); ++i)
            layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

        return layout;
    }

    // The main buses only, the output mono (and an effect's input too: mono in, mono out).
    Layout monoOutput (Layout layout, bool takesMidi)
    {
        layout = mainBusesOnly (layout, takesMidi);

        if (! layout.outputBuses.isEmpty())
            layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();

        if (! takesMidi && ! layout.inputBuses.isEmpty())
            layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();

        return layout;
    }

    // "inputs: stereo, disabled; outputs: stereo"
    juce::String describe (const Layout& layout)
    {
        const auto buses = [] (const juce::Array<juce::AudioChannelSet>& sets)
        {
            juce::StringArray names;

            for (const auto& set : sets)
                names.add (set.isDisabled() ? "disabled" : set.getDescription().toLowerCase());

            return names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ");
        };

        return "inputs: " + buses (layout.inputBuses) + "; outputs: " + buses (layout.outputBuses);
    }

    CheckResult buses (const InstanceMaker& make, int)
    {
        auto probe = make (checkRate, checkBlock);

        if (probe == nullptr)
            return notMade();

        const auto takesMidi = probe->acceptsMidi();
        const auto usual = probe->getBusesLayout();
        probe.reset();

        auto measured = jsonObject ({ { "defaultLayout", describe (usual) } });
        juce::StringArray failures, tried;
        std::optional<CheckAudio> audio;

        for (const auto& [figure, name, layout] : { std::tuple<const char*, const char*, Layout> { "mainBusesOnly", "with its optional buses disabled", mainBusesOnly (usual, takesMidi) },
                                                    std::tuple<const char*, const char*, Layout> { "monoOutput", "with a mono output", monoOutput (usual, takesMidi) } })
        {
            if (layout == usual)
            {
                measured.getDynamicObject()->setProperty (figure, "the default layout");
                continue;
            }

            auto plugin = make (checkRate, checkBlock);

            if (plugin == nullptr)
                return notMade();

            plugin->releaseResources();

            // A layout the plugin takes is judged only as it holds once prepared: a layout
            // accepted and then left is reported as the plugin kept it.
            const auto taken = plugin->setBusesLayout (layout);

            if (taken)
                plugin->prepareToPlay (checkRate, checkBlock);

            if (! taken || plugin->getBusesLayout() != layout)
            {
                measured.getDynamicObject()->setProperty (figure, "refused: " + describe (layout)
                                                                      + (taken ? " (it kept " + describe (plugin->getBusesLayout()) + ")" : juce::String()));
                continue;
            }
            // Rendered on while silent, for a plugin whose sound comes late (as renders does).
            const auto total = static_cast<int> (1.5 * checkRate);
            const auto heard = renderUntilHeard (*plugin, stimulus (*plugin, checkRate, total, 1.0), total);
            const auto& rendered = heard.audio;

            // Only the channels the layout has: a mono output's second channel is not the plugin's.
            const auto channels = juce::jlimit (1, 2, plugin->getTotalNumOutputChannels());
            juce::AudioBuffer<float> out (channels, rendered.getNumSamples());

            for (int ch = 0; ch < channels; ++ch)
                out.copyFrom (ch, 0, rendered, ch, 0, rendered.getNumSamples());

            const auto levels = levelsOf (out);
            tried.add (name);
            measured.getDynamicObject()->setProperty (figure, jsonObject ({ { "layout", describe (layout) }, { "rmsDbFs", static_cast<double> (levels.rmsDbFs) },
                                                                            { "nanCount", levels.nanCount }, { "infCount", levels.infCount } }));
            juce::String failure;

            if (levels.nanCount > 0 || levels.infCount > 0)
                failure = formatText ("%s (%s) it gives %d NaN and %d Inf samples", name, describe (layout).toRawUTF8(), levels.nanCount, levels.infCount);
            else if (! heard.soundStartsS.has_value() || levels.rmsDbFs <= inaudibleRmsDbFs)
                failure = formatText ("%s (%s) it is silent: RMS %.1f dBFS", name, describe (layout).toRawUTF8(), static_cast<double> (levels.rmsDbFs));

            if (failure.isNotEmpty())
            {
                failures.add (failure);

                if (! audio.has_value())
                    audio = CheckAudio { std::move (out), std::nullopt, checkRate, name };
            }
        }

        if (tried.isEmpty())
            return notApplicable ("the plugin takes no layout but its default with fewer or narrower buses", measured);

        return passOrFail (failures.joinIntoString ("; "), "it plays " + tried.joinIntoString (" and "), measured,
                           jsonObject ({ { "rmsDbFsAbove", -90.0 }, { "nanCount", 0 }, { "infCount", 0 } }), std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration busesCheck ({ "buses", 2, CheckNeeds::anyPlugin,
                                          "with only its main buses, and with a mono output, it still plays: no NaN or Inf, not silent",
                                          buses });
}

} // namespace quorvella
