#include "CommandLineOptions.h"

#include "CommandLine.h"
#include "platform/Processes.h"

namespace quorvella
{

namespace
{
    using K = OptionKind;
    using M = OptionMode;
    using O = Occurrence;
    using V = ValueType;

    constexpr bool quotesKept = false, quotesStripped = true;

    const std::vector<OptionSpec> table {
        { "--render-live",  K::exact,  M::any, O::first, V::none, quotesKept, "live render: drive the engine's device callback with a simulated device, then quit (wins over --render)" },
        { "--batch=",       K::prefix, M::any, O::last,  V::path, quotesKept, "run one render per line of this JSON Lines file in worker processes, print a line per job and a summary, then quit" },
        { "--render",       K::exact,  M::any, O::first, V::none, quotesKept, "offline render of an event script to a WAV file and metrics, then quit" },
        { "--list-plugins", K::exact,  M::any, O::first, V::none, quotesKept, "print the plugin classes of the --synth= bundle as one JSON line, then quit" },
        { "--list-params",  K::exact,  M::any, O::first, V::none, quotesKept, "print the loaded plugin's parameters as one JSON line (render options apply), then quit" },
        { "--list-programs", K::exact, M::any, O::first, V::none, quotesKept, "print the loaded plugin's programs as one JSON line (render options apply), then quit" },
        { "--check",        K::exact,  M::any, O::first, V::none, quotesKept, "run the instrument check suite on the synth (render options apply), then quit" },
        { "--help",         K::exact,  M::any, O::first, V::none, quotesKept, "print this text and quit" },
        { platform::supervisedCopyArgument, K::prefix, M::any, O::first, V::text, quotesKept,
          "PARENT:PIPE:ROLE, the harness's own first argument for a copy it starts; taken off before the others are read" },

        { "--synth=",       K::prefix, M::render, O::last, V::path,   quotesKept, "VST3 bundle, LV2 bundle folder or lv2:URI to load (default: the located synthesizer)" },
        { "--patch=",       K::prefix, M::render, O::last, V::path,   quotesKept, "patch file applied after loading" },
        { "--preset=",      K::prefix, M::render, O::last, V::path,   quotesKept, "VST3 preset file (.vstpreset) loaded after the patch, before --program= and --param=" },
        { "--script=",      K::prefix, M::render, O::last, V::path,   quotesKept, "event script (default: no events)" },
        { "--midi=",        K::prefix, M::render, O::last, V::path,   quotesKept, "Standard MIDI File (format 0 or 1) played along with the script's events" },
        { "--seconds=",     K::prefix, M::render, O::last, V::number, quotesKept, "render length in seconds (default 2; with --midi=: the file's last event + 2)" },
        { "--input-wav=",   K::prefix, M::render, O::last, V::path,   quotesKept, "audio fed to the instrument's first two input channels" },
        { "--out=",         K::prefix, M::render, O::last, V::path,   quotesKept, "WAV file (default tasks/agent-results/agent-render.wav)" },
        { "--metrics=",     K::prefix, M::render, O::last, V::path,   quotesKept, "metrics file (default tasks/agent-results/agent-metrics.json; empty: not written)" },
        { "--plugin=",      K::prefix, M::render, O::last, V::text,   quotesKept, "the bundle's plugin class of this exact name (default: its first)" },
        { "--program=",     K::prefix, M::render, O::last, V::integer, quotesKept, "choose the plugin's program N (from 0, as --list-programs numbers them) after the patch, before --param=" },
        { "--param=",       K::prefix, M::render, O::each, V::text,   quotesKept, "NAME=VALUE: set a parameter (ID or exact name) to a normalised value 0-1 after the patch; repeatable" },
        { "--sample-rate=", K::prefix, M::render, O::last, V::integer, quotesKept, "sample rate in Hz, 8000 to 384000 (default 48000)" },
        { "--block-size=",  K::prefix, M::render, O::last, V::integer, quotesKept, "samples per processBlock call, 1 to 8192 (default 512)" },
        { "--bit-depth=",   K::prefix, M::render, O::last, V::integer, quotesKept, "WAV sample format: 16, 24 or 32 (32-bit float) (default 24)" },
        { "--tail=",        K::prefix, M::render, O::last, V::number, quotesKept, "after the length, render on until 100 ms below -120 dBFS, at most this many seconds more" },
        { "--timeout=",     K::prefix, M::render, O::last, V::number, quotesKept, "stop a render still running after this many seconds (exit 3; default: no limit)" },
        { "--compensate-latency", K::exact, M::render, O::first, V::none, quotesKept, "take the plugin's reported latency out of the WAV: render that many samples more and drop them from its start (re-read after every block)" },
        { "--precision=",   K::prefix, M::render, O::last, V::integer, quotesKept, "32 or 64: the sample precision the plugin processes in (64: its double-precision path; refused where it has none) (default 32)" },
        { "--tempo=",       K::prefix, M::render, O::last, V::number, quotesKept, "the transport's tempo in beats per minute, 1 to 1000 (default 120; a --midi= file's tempo map instead)" },
        { "--time-signature=", K::prefix, M::render, O::last, V::text, quotesKept, "the transport's time signature N/D (default 4/4; a --midi= file's instead)" },
        { "--out-channels=", K::prefix, M::render, O::last, V::text, quotesKept, "the WAV holds the plugin's first N output channels (every bus, in order), or all of them (default 2); the metrics describe the first two" },
        { "--warmup=",      K::prefix, M::render, O::last, V::number, quotesKept, "before the first event, process this many seconds of silence, discarded, in real time with the message loop running (0 to 600)" },
        { "--compare=",     K::prefix, M::render, O::last, V::path,   quotesKept, "compare the written WAV with this reference WAV (exit 5 when it differs)" },
        { "--compare-report=", K::prefix, M::render, O::last, V::path, quotesKept, "comparison report (default tasks/agent-results/agent-compare.json; empty: not written)" },
        { "--tolerance-db=", K::prefix, M::render, O::last, V::number, quotesKept, "largest sample difference that still counts as the same, in dBFS (default -90)" },
        { "--junit=",       K::prefix, M::render, O::last, V::path,   quotesKept, "JUnit XML report of the comparison (or with --check of the checks)" },
        { "--plot=",        K::prefix, M::render, O::last, V::path,   quotesKept, "PNG picture of the render: waveforms, RMS, spectrogram, metrics (with --compare=: the reference and the difference)" },
        { "--save-preset=", K::prefix, M::render, O::last, V::path,   quotesKept, "write the state the render starts from (after patch, preset, program, parameters) as a VST3 preset file" },
        { "--save-patch=",  K::prefix, M::render, O::last, V::path,   quotesKept, "write the state the render starts from as a patch file (the --patch= format)" },

        { "--check-only=",  K::prefix, M::check, O::last, V::text, quotesKept, "comma-separated checks to run (default: all)" },
        { "--check-skip=",  K::prefix, M::check, O::last, V::text, quotesKept, "comma-separated checks to leave out" },
        { "--report=",      K::prefix, M::check, O::last, V::path, quotesKept, "check report (default tasks/agent-results/agent-check.json; empty: not written)" },
        { "--check-level=", K::prefix, M::check, O::last, V::integer, quotesKept, "strictness 1 to 10 (default 5): which checks run and which limits apply" },
        { "--check-audio=", K::prefix, M::check, O::last, V::path, quotesKept, "folder for the audio each check that did not pass judged (WAV files and a plot)" },
        { "--check-audio-all", K::exact, M::check, O::first, V::none, quotesKept, "with --check-audio=: the audio of every check" },

        { "--jobs=",         K::prefix, M::batch, O::last,  V::integer, quotesKept, "worker processes, 1 to 256 (default: the number of cores it may run on)" },
        { "--reuse-instance", K::exact, M::batch, O::first, V::none,    quotesKept, "each worker keeps its instance between jobs, prepared again and its first state restored, instead of a fresh one per job" },
        { "--batch-report=", K::prefix, M::batch, O::last,  V::path,    quotesKept, "JSON Lines report of the jobs, one line each, rewritten whole as they finish" },
        { "--resume",        K::exact,  M::batch, O::first, V::none,    quotesKept, "with --batch-report=: keep the jobs that report says rendered (same options, outputs still there) instead of rendering them again" },
        { "--shard=",        K::prefix, M::batch, O::last,  V::text,    quotesKept, "I/N: only every N-th job of the file, from the I-th (counted from 0)" },
        { "--junit=",        K::prefix, M::batch, O::last,  V::path,    quotesKept, "JUnit XML report of the batch, one test case per job" },

        { "--synth=",        K::prefix, M::liveRender, O::first, V::path,    quotesStripped, "VST3 bundle, LV2 bundle folder or lv2:URI to load (default: the located synthesizer)" },
        { "--patch=",        K::prefix, M::liveRender, O::first, V::path,    quotesStripped, "patch file applied after loading" },
        { "--preset=",       K::prefix, M::liveRender, O::first, V::path,    quotesStripped, "VST3 preset file (.vstpreset) loaded after the patch" },
        { "--note=",         K::prefix, M::liveRender, O::first, V::integer, quotesStripped, "MIDI note held for one second (default 69)" },
        { "--seconds=",      K::prefix, M::liveRender, O::first, V::number,  quotesStripped, "length in seconds (default 1.5)" },
        { "--out-channels=", K::prefix, M::liveRender, O::first, V::integer, quotesStripped, "simulated device outputs, 2 to 16 (default 8)" },
        { "--block-size=",   K::prefix, M::liveRender, O::first, V::integer, quotesStripped, "samples per callback, 16 to 4096 (default 512)" },
        { "--sr=",           K::prefix, M::liveRender, O::first, V::number,  quotesStripped, "sample rate in Hz, 8000 to 192000 (default 44100)" },
        { "--out=",          K::prefix, M::liveRender, O::first, V::path,    quotesStripped, "WAV file of device channels 0 and 1 (default: none)" },
        { "--metrics=",      K::prefix, M::liveRender, O::first, V::path,    quotesStripped, "result JSON (default tasks/agent-results/live-metrics.json)" },
        { "--timeout=",      K::prefix, M::liveRender, O::first, V::number,  quotesStripped, "stop a render still running after this many seconds (exit 3; default: no limit)" },

        { "--test-mode",                   K::exact,  M::window, O::first, V::none,    quotesKept, "no audio or MIDI device, a fixed 1060 x 750 window; with --cdp-port= sets QUORVELLA_TEST_MODE=1" },
        { "--minimized",                   K::exact,  M::window, O::first, V::none,    quotesKept, "minimise the window 6 s after it is shown" },
        { "--screenshot=",                 K::prefix, M::window, O::last,  V::path,    quotesKept, "once the instrument has loaded, capture the window into this PNG file and quit" },
        { "--synth=",                      K::prefix, M::window, O::each,  V::path,    quotesKept, "load this plugin (a VST3 bundle, an LV2 bundle folder or lv2:URI) into the window" },
        { "--list-audio-devices",          K::exact,  M::window, O::each,  V::none,    quotesKept, "print the audio devices and their state, then probe the inputs for 12 s" },
        { "--audio-loopback-test",         K::exact,  M::window, O::each,  V::none,    quotesKept, "play a 440 Hz tone on every output and report which inputs pick it up" },
        { "--record-input",                K::exact,  M::window, O::each,  V::none,    quotesKept, "record 12 s of the routed input into tasks/agent-results/input-capture.wav" },
        { "--verify-audio-in",             K::exact,  M::window, O::each,  V::none,    quotesKept, "for 23 s, check that a 660 Hz tone at the input reaches the instrument's output" },
        { "--audio-input-device=",         K::prefix, M::window, O::each,  V::text,    quotesKept, "make this device the audio input device" },
        { "--audio-input-channel=",        K::prefix, M::window, O::each,  V::integer, quotesKept, "route this device input channel (-1: none) to the instrument" },
        { "--cdp-port=",                   K::prefix, M::window, O::last,  V::integer, quotesKept, "remote-debugging port of the editor's browser (0 or less: none)" },
        { "--webview2-user-data-suffix=",  K::prefix, M::window, O::last,  V::text,    quotesKept, "sets QUORVELLA_WEBVIEW_SUFFIX" },
    };

    bool matches (const OptionSpec& option, const juce::String& token)
    {
        return option.kind == OptionKind::exact ? token == option.name : token.startsWith (option.name);
    }

    juce::String withoutSurroundingQuotes (juce::String value)
    {
        if (value.startsWithChar ('"') || value.startsWithChar ('\''))
        {
            value = value.substring (1);

            if (value.endsWithChar ('"') || value.endsWithChar ('\''))
                value = value.dropLastCharacters (1);
        }

        return value;
    }

    juce::String placeholder (ValueType type)
    {
        switch (type)
        {
            case ValueType::text:    return "<text>";
            case ValueType::path:    return "<path>";
            case ValueType::number:  return "<number>";
            case ValueType::integer: return "<integer>";
            case ValueType::none:    break;
        }

        return {};
    }

    juce::String heading (OptionMode mode)
    {
        switch (mode)
        {
            case OptionMode::any:        return "Modes (in any position; without one the window opens):";
            case OptionMode::render:     return "Offline render (--render):";
            case OptionMode::check:      return "Check suite (--check; the render options --synth=, --plugin=, --patch=, --param=, --timeout= and --junit= apply):";
            case OptionMode::batch:      return "Batch (--batch=; the render options apply to every job, a job's own members win; --timeout= limits each job):";
            case OptionMode::liveRender: return "Live render (--render-live):";
            case OptionMode::window:     return "Window mode, its device commands in command-line order:";
        }

        return {};
    }
}

const std::vector<OptionSpec>& optionTable()
{
    return table;
}

const OptionSpec* findOptionForToken (OptionMode mode, const juce::String& token)
{
    for (const auto& option : table)
        if (option.mode == mode && matches (option, token))
            return &option;

    return nullptr;
}

juce::String modeName (OptionMode mode)
{
    switch (mode)
    {
        case OptionMode::any:        return juce::CharPointer_UTF8 ("\xe2\x80\x94");
        case OptionMode::render:     return "render";
        case OptionMode::check:      return "check";
        case OptionMode::batch:      return "batch";
        case OptionMode::liveRender: return "live render";
        case OptionMode::window:     return "window";
    }

    return {};
}

juce::StringArray usageLines()
{
    constexpr int nameColumn = 36;

    juce::StringArray lines { "Usage: quorvella-harness [--render | --render-live | --check | --batch=JOBS.jsonl | --help] [options]",
                              "Options are case-sensitive; a prefix option's value is everything after its first \"=\"; "
                              "unknown options are ignored." };
    std::optional<OptionMode> currentMode;

    for (const auto& option : table)
    {
        if (currentMode != option.mode)
        {
            lines.add ({});
            lines.add (heading (option.mode));
            currentMode = option.mode;
        }

        const auto name = juce::String (option.name) + placeholder (option.valueType);
        lines.add ("  " + name.paddedRight (' ', nameColumn - 3) + " " + option.help);
    }

    return lines;
}

OptionReader::OptionReader (const juce::StringArray& tokenList, OptionMode readerMode)
    : tokens (tokenList), mode (readerMode)
{
}

const OptionSpec* OptionReader::row (const char* name) const
{
    for (const auto& option : table)
        if (option.mode == mode && juce::String (option.name) == name)
            return &option;

    jassertfalse; // every option a reader asks for has its row in the table
    return nullptr;
}

bool OptionReader::isGiven (const char* name) const
{
    const auto* option = row (name);
    return option != nullptr && hasExactToken (tokens, option->name);
}

std::optional<juce::String> OptionReader::text (const char* name) const
{
    const auto* option = row (name);

    if (option == nullptr)
        return std::nullopt;

    std::optional<juce::String> value;

    for (const auto& token : tokens)
    {
        if (! matches (*option, token))
            continue;

        value = optionValue (token);

        if (option->occurrence == Occurrence::first)
            break;
    }

    if (value.has_value() && option->stripsQuotes)
        value = withoutSurroundingQuotes (*value);

    return value;
}

juce::StringArray OptionReader::values (const char* name) const
{
    juce::StringArray found;

    if (const auto* option = row (name))
        for (const auto& token : tokens)
            if (matches (*option, token))
                found.add (option->stripsQuotes ? withoutSurroundingQuotes (optionValue (token))
                                                : optionValue (token));

    return found;
}

std::optional<double> OptionReader::number (const char* name) const
{
    if (const auto value = text (name))
        return value->getDoubleValue();

    return std::nullopt;
}

std::optional<int> OptionReader::integer (const char* name) const
{
    if (const auto value = text (name))
        return decimalIntValue (*value);

    return std::nullopt;
}

} // namespace quorvella
