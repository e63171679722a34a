#include "RenderOptions.h"

#include "OfflineRender.h"
#include "WarmUp.h"
#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "hosting/HostedFormat.h"
#include "hosting/SynthLocator.h"

namespace quorvella
{

namespace
{
    // A decimal number and nothing else ("-90", "2.5e-1"); nothing for any other text.
    std::optional<double> strictNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE") || ! trimmed.containsAnyOf ("0123456789"))
            return std::nullopt;

        return trimmed.getDoubleValue();
    }
}

SynthChoice readSynthChoice (const OptionReader& given)
{
    return { given.text ("--synth=").value_or (startupSynthPath()), given.text ("--plugin=").value_or (juce::String()),
             given.text ("--patch=").value_or (juce::String()), given.values ("--param="), given.text ("--program="),
             given.text ("--preset=").value_or (juce::String()) };
}

RenderOptions parseRenderOptions (const juce::StringArray& tokens)
{
    const OptionReader given (tokens, OptionMode::render);
    RenderOptions options;

    options.synth = readSynthChoice (given);
    options.scriptPath = given.text ("--script=").value_or (options.scriptPath);
    options.inputWavPath = given.text ("--input-wav=").value_or (options.inputWavPath);
    options.outPath = given.text ("--out=").value_or (options.outPath);
    options.metricsPath = given.text ("--metrics=").value_or (options.metricsPath);
    options.midiPath = given.text ("--midi=").value_or (options.midiPath);
    options.seconds = static_cast<float> (given.number ("--seconds=").value_or (options.seconds));
    options.secondsGiven = given.text ("--seconds=").has_value();
    options.comparePath = given.text ("--compare=").value_or (options.comparePath);
    options.compareReportPath = given.text ("--compare-report=").value_or (options.compareReportPath);
    options.junitPath = given.text ("--junit=").value_or (options.junitPath);
    options.plotPath = given.text ("--plot=").value_or (options.plotPath);
    options.savePresetPath = given.text ("--save-preset=").value_or (options.savePresetPath);
    options.savePatchPath = given.text ("--save-patch=").value_or (options.savePatchPath);
    options.timeLimit = readTimeLimit (given);
    options.compensateLatency = given.isGiven ("--compensate-latency");

    const auto refuse = [&] (const char* option, const juce::String& value, const char* rule)
    {
        options.refusals.add (juce::String ("invalid ") + option + " value " + value + ": " + rule);
    };

    if (const auto rate = given.text ("--sample-rate="))
    {
        const auto hz = rate->getDoubleValue();

        if (hz >= 8000.0 && hz <= 384000.0 && hz == std::floor (hz))
            options.sampleRate = hz;
        else
            refuse ("--sample-rate=", *rate, "the rate must be a whole number of Hz from 8000 to 384000");
    }

    if (const auto size = given.text ("--block-size="))
    {
        const auto samples = given.integer ("--block-size=").value_or (0);

        if (samples >= 1 && samples <= 8192)
            options.blockSize = samples;
        else
            options.warnings.add ("invalid --block-size= value " + *size + ": the block size must be a whole number of samples "
                                  "from 1 to 8192; rendering in blocks of " + juce::String (options.blockSize));
    }

    if (const auto depth = given.text ("--bit-depth="))
    {
        if (*depth == "16" || *depth == "24" || *depth == "32")
            options.bitDepth = depth->getIntValue();
        else
            refuse ("--bit-depth=", *depth, "the depth must be 16, 24 or 32 (32-bit float)");
    }

    if (const auto tail = given.text ("--tail="))
    {
        const auto seconds = strictNumber (*tail).value_or (0.0);

        if (std::isfinite (seconds) && seconds > 0.0)
            options.tailSeconds = seconds;
        else
            refuse ("--tail=", *tail, "the longest tail must be a positive number of seconds");
    }

    if (const auto warmUp = given.text ("--warmup="))
    {
        const auto seconds = strictNumber (*warmUp).value_or (-1.0);

        if (seconds >= 0.0 && seconds <= longestWarmUpSeconds)
            options.warmUpSeconds = seconds;
        else
            refuse ("--warmup=", *warmUp, "the warm-up must be a number of seconds from 0 to 600");
    }

    if (const auto channels = given.text ("--out-channels="))
    {
        const auto count = given.integer ("--out-channels=").value_or (0);

        if (*channels == "all")
            options.outChannels = allOutputChannels;
        else if (count >= 1 && count <= mostOutChannels)
            options.outChannels = count;
        else
            refuse ("--out-channels=", *channels, "the WAV's channels must be all or a whole number from 1 to 256");
    }

    if (const auto tempo = given.text ("--tempo="))
    {
        const auto bpm = strictNumber (*tempo).value_or (0.0);

        if (bpm >= 1.0 && bpm <= 1000.0)
            options.tempo = bpm;
        else
            refuse ("--tempo=", *tempo, "the tempo must be a number of beats per minute from 1 to 1000");
    }

    if (const auto signature = given.text ("--time-signature="))
    {
        const auto numerator = signature->upToFirstOccurrenceOf ("/", false, false);
        const auto denominator = signature->fromFirstOccurrenceOf ("/", false, false);
        const auto beats = numerator.getIntValue(), unit = denominator.getIntValue();

        if (numerator.containsOnly ("0123456789") && denominator.containsOnly ("0123456789") && numerator.length() <= 2
            && denominator.length() <= 2 && beats >= 1 && beats <= 64 && unit >= 1 && unit <= 64 && juce::isPowerOfTwo (unit))
            options.timeSignature = { beats, unit };
        else
            refuse ("--time-signature=", *signature, "the time signature must be N/D, N from 1 to 64 and D 1, 2, 4, 8, 16, 32 or 64");
    }

    if (const auto precision = given.text ("--precision="))
    {
        if (*precision == "32" || *precision == "64")
            options.doublePrecision = *precision == "64";
        else
            refuse ("--precision=", *precision, "the precision must be 32 or 64 (bits of a sample the plugin processes)");
    }

    if (const auto tolerance = given.text ("--tolerance-db="))
    {
        const auto db = strictNumber (*tolerance).value_or (std::nan (""));

        if (std::isfinite (db))
            options.toleranceDb = static_cast<float> (db);
        else
            refuse ("--tolerance-db=", *tolerance, "the tolerance must be a number of dBFS, such as -90");
    }

    // A MIDI file's tempo map times its events, and so sets the transport.
    if (options.midiPath.isNotEmpty())
        for (const auto* option : { "--tempo=", "--time-signature=" })
            if (given.text (option).has_value())
                options.warnings.add (juce::String (option) + " is not used: the --midi= file's tempo map sets the transport");

    // The length comes first in the table. (With a MIDI file and no length, the file sets it.)
    if (options.secondsGiven && ! renderLengthInSamples (options.seconds, options.sampleRate).has_value())
        options.refusals.insert (0, formatText ("invalid --seconds= value %g: the length must be a finite number of seconds, "
                                                "not negative, and at most %d samples at %.0f Hz",
                                                static_cast<double> (options.seconds), std::numeric_limits<int>::max(), options.sampleRate));

    // VST3 presets are a VST3 plugin's; an LV2 plugin's state goes in a patch file.
    if (formatOfPath (options.synth.synthPath) == PluginFormat::lv2)
    {
        if (options.synth.presetPath.isNotEmpty())
            options.refusals.add ("--preset= reads a VST3 preset, which an LV2 plugin has none of: --patch= gives it a state saved with --save-patch=");

        if (options.savePresetPath.isNotEmpty())
            options.refusals.add ("--save-preset= writes a VST3 preset, which an LV2 plugin has none of: --save-patch= saves its state");
    }

    if (const auto clash = outputsNamingOneFile (renderOutputTargets (options)))
        options.refusals.add (*clash + ": each output needs a file of its own");

    return options;
}

std::vector<OutputTarget> renderOutputTargets (const RenderOptions& options)
{
    std::vector<OutputTarget> targets { { "--out=", options.outPath }, { "--metrics=", options.metricsPath },
                                        { "--plot=", options.plotPath }, { "--save-preset=", options.savePresetPath },
                                        { "--save-patch=", options.savePatchPath } };

    if (options.comparePath.isNotEmpty())
    {
        targets.push_back ({ "--compare-report=", options.compareReportPath });
        targets.push_back ({ "--junit=", options.junitPath });
    }

    return targets;
}

} // namespace quorvella
