/*
 * Turns the command line's tokens into the settings of one render. Bad values do not stop the
 * reading: each adds a message to the refusals or warnings, so that a user sees all of them at
 * once, and whoever runs the render must look at the refusals first. Checks that involve several
 * options come after the single values are read, since they depend on fields filled earlier. The
 * list of output files is built in one place, and serves here to find two outputs that name the
 * same file.
 */
#include "RenderOptions.h"

#include "OfflineRender.h"
#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "hosting/HostedFormat.h"
#include "hosting/SynthLocator.h"

namespace quorvella
{

// The values are matched to the fields of SynthChoice by position, so the order here must follow
// the struct. The program stays optional, which keeps "not given" apart from an empty value.
SynthChoice readSynthChoice (const OptionReader& given)
{
    return { given.text ("--synth=").value_or (startupSynthPath()), given.textOrDefault ("--plugin="), given.textOrDefault ("--patch="),
             given.values ("--param="), given.text ("--program="), given.textOrDefault ("--preset=") };
}

RenderOptions parseRenderOptions (const juce::StringArray& tokens)
{
    const OptionReader given (tokens, OptionMode::render);
    RenderOptions options;

    // A value the row refuses is said, and its default (if any) kept.
    const auto accepted = [&] (const auto& read)
    {
        if (read.refusal.has_value())
            options.refusals.add (*read.refusal);

        return read.value;
    };

    options.synth = readSynthChoice (given);
    options.scriptPath = given.textOrDefault ("--script=");
    options.inputWavPath = given.textOrDefault ("--input-wav=");
    options.outPath = given.textOrDefault ("--out=");
    options.metricsPath = given.textOrDefault ("--metrics=");
    options.midiPath = given.textOrDefault ("--midi=");
    // Read without going through accepted, so no refusal is added at this point; the length check
    // further down words its own message, which needs the sample rate as well.
    options.seconds = static_cast<float> (*given.number ("--seconds=").value);
    // The value alone cannot tell a given length from the default, and a MIDI file may set the
    // length only when none was given.
    options.secondsGiven = given.text ("--seconds=").has_value();
    options.comparePath = given.textOrDefault ("--compare=");
    options.compareReportPath = given.textOrDefault ("--compare-report=");
    options.junitPath = given.textOrDefault ("--junit=");
    options.plotPath = given.textOrDefault ("--plot=");
    options.htmlPath = given.textOrDefault ("--html=");
    options.savePresetPath = given.textOrDefault ("--save-preset=");
    options.savePatchPath = given.textOrDefault ("--save-patch=");
    options.timeLimit = readTimeLimit (given);
    options.compensateLatency = given.isGiven ("--compensate-latency");
    options.sampleRate = *accepted (given.integer ("--sample-rate="));

    // A block size the render cannot use is only warned about: it renders in the default's blocks.
    const auto blockSize = given.integer ("--block-size=");
    options.blockSize = *blockSize.value;

    if (blockSize.refusal.has_value())
        options.warnings.add (*blockSize.refusal + "; rendering in blocks of " + juce::String (options.blockSize));

    options.bitDepth = *accepted (given.integer ("--bit-depth="));
    // Stays empty without the option, which means no tail at all, so it is not dereferenced as its
    // neighbours are.
    options.tailSeconds = accepted (given.number ("--tail="));
    options.warmUpSeconds = *accepted (given.number ("--warmup="));

    const auto channels = given.integer ("--out-channels=");
    // A word is turned into the constant before accepted sees it, so "all" is not reported as a
    // bad number.
    options.outChannels = channels.isWord ? std::optional<int> (allOutputChannels) : accepted (channels);
    options.tempo = *accepted (given.number ("--tempo="));

    // Splits at the first slash: "7/8" gives 7 and 8. Without a slash the denominator is empty and
    // reads as 0, which the range check refuses; "3/4/4" leaves "4/4", which is not all digits.
    const auto signature = given.textOrDefault ("--time-signature=");
    const auto numerator = signature.upToFirstOccurrenceOf ("/", false, false);
    const auto denominator = signature.fromFirstOccurrenceOf ("/", false, false);
    const auto beats = numerator.getIntValue(), unit = denominator.getIntValue();

    // At most two digits are let through, so a long run of digits cannot overflow into a valid
    // number. The unit must be at least 1 as well as a power of two: 6/8 passes, 6/12 does not.
    if (numerator.containsOnly ("0123456789") && denominator.containsOnly ("0123456789") && numerator.length() <= 2
        && denominator.length() <= 2 && beats >= 1 && beats <= 64 && unit >= 1 && unit <= 64 && juce::isPowerOfTwo (unit))
        options.timeSignature = { beats, unit };
    else
        options.refusals.add ("invalid --time-signature= value " + signature + ": the time signature must be N/D, N from 1 to 64 and D 1, 2, 4, 8, 16, 32 or 64");

    options.doublePrecision = *accepted (given.integer ("--precision=")) == 64;
    options.toleranceDb = static_cast<float> (*accepted (given.number ("--tolerance-db=")));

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

    // Needs every output path and the reference path to be filled in already.
    if (const auto clash = outputsNamingOneFile (renderOutputTargets (options)))
        options.refusals.add (*clash + ": each output needs a file of its own");

    return options;
}

// Both the check for clashing names and the supervised render's list of protected files are built
// from this, so a new kind of output has to be added here to be covered by either.
std::vector<OutputTarget> renderOutputTargets (const RenderOptions& options)
{
    std::vector<OutputTarget> targets { { "--out=", options.outPath }, { "--metrics=", options.metricsPath },
                                        { "--plot=", options.plotPath }, { "--save-preset=", options.savePresetPath },
                                        { "--save-patch=", options.savePatchPath } };

    // These three are written only after a comparison, so without a reference their paths are left
    // out and cannot clash with another output.
    if (options.comparePath.isNotEmpty())
    {
        targets.push_back ({ "--compare-report=", options.compareReportPath });
        targets.push_back ({ "--junit=", options.junitPath });
        targets.push_back ({ "--html=", options.htmlPath });
    }

    return targets;
}

} // namespace quorvella
