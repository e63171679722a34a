/*
 * Describes the harness's command-line options as rows of one constant table, and derives both the
 * usage text and the reading of tokens from it, so a changed limit or default shows in both. Small
 * builder functions make the value rules and defaults of the rows. A reader bound to one mode
 * finds the row for a name, scans the tokens for it and applies the row's occurrence, quote and
 * default settings; numeric reads then pass through readValue, and text it turns down becomes a
 * refusal message. A row is identified by mode and name together, because several names recur with
 * different rules.
 */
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

    // Names for a row's stripsQuotes setting, which would otherwise be a bare true or false among
    // the other columns.
    constexpr bool quotesKept = false, quotesStripped = true;
    // Infinity stands for a missing limit: every finite number lies inside it, so a rule needs no
    // separate flag for having no bound.
    constexpr auto unbounded = std::numeric_limits<double>::infinity();

    // Sets the type alone and leaves the other members as ValueRule initialises them. Flags, texts
    // and paths use the result as it is; the numeric builders below fill in more.
    ValueRule ofType (V type)
    {
        ValueRule rule;
        rule.type = type;
        return rule;
    }

    // These constants, like noDefault and timeLimit below, are copied into the table while it is
    // being initialised. Namespace-scope objects of one source file are initialised in the order
    // they are defined, so they have to stay above the table.
    const auto noValue = ofType (V::none), textValue = ofType (V::text), pathValue = ofType (V::path);

    // The numeric builders all end here. The subject and unit are handed over as plain pointers,
    // so pass string literals, which live as long as the table does.
    ValueRule numberRule (V type, double lowest, double highest, const char* subject, const char* unit)
    {
        auto rule = ofType (type);
        rule.lowest = lowest;
        rule.highest = highest;
        rule.subject = subject;
        rule.unit = unit;
        return rule;
    }

    ValueRule wholeNumber (double lowest, double highest, const char* subject, const char* unit = nullptr)
    {
        return numberRule (V::integer, lowest, highest, subject, unit);
    }

    ValueRule numberFrom (double lowest, double highest, const char* subject, const char* unit)
    {
        return numberRule (V::number, lowest, highest, subject, unit);
    }

    // The range starts at 0 with 0 itself marked as excluded and has no upper limit, so --timeout=
    // and --tail= ask for more than 0 seconds.
    ValueRule positiveNumber (const char* subject, const char* unit)
    {
        auto rule = numberFrom (0.0, unbounded, subject, unit);
        rule.lowestExcluded = true;
        return rule;
    }

    // The note brings its own leading punctuation or space, as in ", such as -90", so that it can
    // follow other words directly.
    ValueRule anyNumber (const char* subject, const char* unit, const char* note)
    {
        auto rule = numberFrom (-unbounded, unbounded, subject, unit);
        rule.note = note;
        return rule;
    }

    // The range stays open because the list of choices does the limiting: --bit-depth= offers 16,
    // 24 and 32, and a range from 16 to 32 would also describe 20.
    ValueRule oneOf (std::vector<double> choices, const char* subject, const char* note)
    {
        auto rule = wholeNumber (-unbounded, unbounded, subject);
        rule.choices = std::move (choices);
        rule.note = note;
        return rule;
    }

    // Adds one word as an alternative to the number and keeps the rule's limits. OptionReader
    // compares the word first: "--out-channels=all" sets isWord, while any other text is read
    // under the limits 1 to 256.
    ValueRule orWord (const char* word, ValueRule rule)
    {
        rule.word = word;
        return rule;
    }

    // Leaves the subject null. refusalOf needs a subject for its message, so an option whose bad
    // values are to be reported must use one of the builders above instead.
    ValueRule lenient (V type, const char* unit = nullptr, double lowest = -unbounded, double highest = unbounded)
    {
        auto rule = numberRule (type, lowest, highest, nullptr, unit);
        rule.reading = Reading::lenient;
        return rule;
    }

    // A default the program really uses: textOrDefault returns it and numericValue reads it
    // through the row's own rule. A numeric one must therefore satisfy that rule, as "48000" does
    // for the range 8000 to 384000.
    OptionDefault defaultValue (const char* value)  { return { value, nullptr }; }
    // A default that is only described. The help prints the words, but the readers never return
    // them: without a --script= token, text gives no value and textOrDefault an empty string, and
    // the caller has to bring about what the words say.
    OptionDefault inWords (const char* words)       { return { nullptr, words }; }
    const OptionDefault noDefault;

    // The render's and the live render's time limit, which a supervisor enforces.
    const auto timeLimit = positiveNumber ("the time limit", "seconds");

    // Keep the rows of one mode together, because usageLines starts a new heading whenever the
    // mode changes from one row to the next. A name may recur in another mode, as --synth= does,
    // but a second row with the same mode and name would never be reached, since look-ups stop at
    // the first match. The order of the rows is also the order of the usage text.
    const std::vector<OptionSpec> table {
        { "--render-live",  K::exact,  M::any, O::first, noValue, noDefault, quotesKept, "live render: drive the engine's device callback with a simulated device, then quit (wins over --render)" },
        { "--batch=",       K::prefix, M::any, O::last,  pathValue,    noDefault, quotesKept, "run one render per line of this JSON Lines file in worker processes, print a line per job and a summary, then quit" },
        { "--render",       K::exact,  M::any, O::first, noValue, noDefault, quotesKept, "offline render of an event script to a WAV file and metrics, then quit" },
        { "--list-plugins", K::exact,  M::any, O::first, noValue, noDefault, quotesKept, "print the plugin classes of the --synth= bundle as one JSON line, then quit" },
        { "--list-params",  K::exact,  M::any, O::first, noValue, noDefault, quotesKept, "print the loaded plugin's parameters as one JSON line (render options apply), then quit" },
        { "--list-programs", K::exact, M::any, O::first, noValue, noDefault, quotesKept, "print the loaded plugin's programs as one JSON line (render options apply), then quit" },
        { "--check",        K::exact,  M::any, O::first, noValue, noDefault, quotesKept, "run the instrument check suite on the synth (render options apply), then quit" },
        { "--help",         K::exact,  M::any, O::first, noValue, noDefault, quotesKept, "print this text and quit" },
        { "--version",      K::exact,  M::any, O::first, noValue, noDefault, quotesKept, "print the version, the framework's and the VST3 SDK's versions and the formats hosted, and quit" },
        { platform::supervisedCopyArgument, K::prefix, M::any, O::first, textValue, noDefault, quotesKept,
          "PARENT:PIPE:ROLE, the harness's own first argument for a copy it starts; taken off before the others are read" },

        { "--synth=",       K::prefix, M::render, O::last, pathValue, inWords ("the located synthesizer"), quotesKept, "VST3 bundle, LV2 bundle folder or lv2:URI to load" },
        { "--patch=",       K::prefix, M::render, O::last, pathValue, noDefault, quotesKept, "patch file applied after loading" },
        { "--preset=",      K::prefix, M::render, O::last, pathValue, noDefault, quotesKept, "VST3 preset file (.vstpreset) loaded after the patch, before --program= and --param=" },
        { "--script=",      K::prefix, M::render, O::last, pathValue, inWords ("no events"), quotesKept, "event script" },
        { "--midi=",        K::prefix, M::render, O::last, pathValue, noDefault, quotesKept, "Standard MIDI File (format 0 or 1) played along with the script's events" },
        { "--seconds=",     K::prefix, M::render, O::last, lenient (V::number, "seconds"), defaultValue ("2"), quotesKept,
          "render length (with --midi=, by default the file's last event + 2)" },
        { "--input-wav=",   K::prefix, M::render, O::last, pathValue, noDefault, quotesKept, "audio fed to the instrument's first two input channels" },
        { "--out=",         K::prefix, M::render, O::last, pathValue, defaultValue ("tasks/agent-results/agent-render.wav"), quotesKept, "WAV file" },
        { "--metrics=",     K::prefix, M::render, O::last, pathValue, defaultValue ("tasks/agent-results/agent-metrics.json"), quotesKept, "metrics file (empty: not written)" },
        { "--plugin=",      K::prefix, M::render, O::last, textValue, inWords ("its first"), quotesKept, "the bundle's plugin class of this exact name" },
        { "--program=",     K::prefix, M::render, O::last, wholeNumber (0, unbounded, "the program"), noDefault, quotesKept,
          "choose the plugin's program N (as --list-programs numbers them) after the patch, before --param=" },
        { "--param=",       K::prefix, M::render, O::each, textValue, noDefault, quotesKept, "NAME=VALUE: set a parameter (ID or exact name) to a normalised value 0-1 after the patch; repeatable" },
        { "--sample-rate=", K::prefix, M::render, O::last, wholeNumber (8000, 384000, "the rate", "Hz"), defaultValue ("48000"), quotesKept, "sample rate" },
        { "--block-size=",  K::prefix, M::render, O::last, wholeNumber (1, 8192, "the block size", "samples"), defaultValue ("512"), quotesKept, "samples per processBlock call" },
        { "--bit-depth=",   K::prefix, M::render, O::last, oneOf ({ 16, 24, 32 }, "the depth", " (32-bit float)"), defaultValue ("24"), quotesKept, "WAV sample format" },
        { "--tail=",        K::prefix, M::render, O::last, positiveNumber ("the longest tail", "seconds"), inWords ("no tail"), quotesKept,
          "after the length, render on until 100 ms below -120 dBFS, at most this many seconds more" },
        { "--timeout=",     K::prefix, M::render, O::last, timeLimit, inWords ("no limit"), quotesKept, "stop a render still running after this many seconds (exit 3)" },
        { "--compensate-latency", K::exact, M::render, O::first, noValue, noDefault, quotesKept, "take the plugin's reported latency out of the WAV: render that many samples more and drop them from its start (re-read after every block)" },
        { "--precision=",   K::prefix, M::render, O::last, oneOf ({ 32, 64 }, "the precision", " (bits of a sample the plugin processes)"), defaultValue ("32"), quotesKept,
          "the sample precision the plugin processes in (64: its double-precision path; refused where it has none)" },
        { "--tempo=",       K::prefix, M::render, O::last, numberFrom (1, 1000, "the tempo", "beats per minute"), defaultValue ("120"), quotesKept,
          "the transport's tempo (a --midi= file's tempo map instead)" },
        { "--time-signature=", K::prefix, M::render, O::last, textValue, defaultValue ("4/4"), quotesKept, "the transport's time signature N/D (a --midi= file's instead)" },
        { "--out-channels=", K::prefix, M::render, O::last, orWord ("all", wholeNumber (1, 256, "the WAV's channels")), inWords ("the first two"), quotesKept,
          "how many of the plugin's output channels, every bus in order, the WAV holds (the metrics describe the first two)" },
        { "--warmup=",      K::prefix, M::render, O::last, numberFrom (0, 600, "the warm-up", "seconds"), defaultValue ("0"), quotesKept,
          "before the first event, process this many seconds of silence, discarded, in real time with the message loop running" },
        { "--compare=",     K::prefix, M::render, O::last, pathValue, noDefault, quotesKept, "compare the written WAV with this reference WAV (exit 5 when it differs)" },
        { "--compare-report=", K::prefix, M::render, O::last, pathValue, defaultValue ("tasks/agent-results/agent-compare.json"), quotesKept, "comparison report (empty: not written)" },
        { "--tolerance-db=", K::prefix, M::render, O::last, anyNumber ("the tolerance", "dBFS", ", such as -90"), defaultValue ("-90"), quotesKept,
          "largest sample difference that still counts as the same" },
        { "--junit=",       K::prefix, M::render, O::last, pathValue, noDefault, quotesKept, "JUnit XML report of the comparison (or with --check of the checks)" },
        { "--plot=",        K::prefix, M::render, O::last, pathValue, noDefault, quotesKept, "PNG picture of the render: waveforms, RMS, spectrogram, metrics (with --compare=: the reference and the difference)" },
        { "--html=",        K::prefix, M::render, O::last, pathValue, noDefault, quotesKept, "with --compare=: self-contained HTML page of the comparison, with its figures, the metrics, the plot and both clips" },
        { "--save-preset=", K::prefix, M::render, O::last, pathValue, noDefault, quotesKept, "write the state the render starts from (after patch, preset, program, parameters) as a VST3 preset file" },
        { "--save-patch=",  K::prefix, M::render, O::last, pathValue, noDefault, quotesKept, "write the state the render starts from as a patch file (the --patch= format)" },

        { "--check-only=",  K::prefix, M::check, O::last, textValue, inWords ("all"), quotesKept, "comma-separated checks to run" },
        { "--check-skip=",  K::prefix, M::check, O::last, textValue, noDefault, quotesKept, "comma-separated checks to leave out" },
        { "--report=",      K::prefix, M::check, O::last, pathValue, defaultValue ("tasks/agent-results/agent-check.json"), quotesKept, "check report (empty: not written)" },
        { "--check-level=", K::prefix, M::check, O::last, wholeNumber (1, 10, "the level"), defaultValue ("5"), quotesKept, "strictness, which checks run and which limits apply" },
        { "--check-audio=", K::prefix, M::check, O::last, pathValue, noDefault, quotesKept, "folder for the audio each check that did not pass judged (WAV files and a plot)" },
        { "--check-audio-all", K::exact, M::check, O::first, noValue, noDefault, quotesKept, "with --check-audio= or --html=: the audio of every check" },
        { "--html=",        K::prefix, M::check, O::last, pathValue, noDefault, quotesKept, "self-contained HTML page of the checks, with the plot and audio of each that did not pass" },

        { "--jobs=",         K::prefix, M::batch, O::last,  wholeNumber (1, 256, "the number of workers"), inWords ("the number of cores it may run on"), quotesKept, "worker processes" },
        { "--reuse-instance", K::exact, M::batch, O::first, noValue, noDefault, quotesKept, "each worker keeps its instance between jobs, prepared again and its first state restored, instead of a fresh one per job" },
        { "--batch-report=", K::prefix, M::batch, O::last,  pathValue,    noDefault, quotesKept, "JSON Lines report of the jobs, one line each, rewritten whole as they finish" },
        { "--resume",        K::exact,  M::batch, O::first, noValue, noDefault, quotesKept, "with --batch-report=: keep the jobs that report says rendered (same options, outputs still there) instead of rendering them again" },
        { "--shard=",        K::prefix, M::batch, O::last,  textValue,    noDefault, quotesKept, "I/N: only every N-th job of the file, from the I-th (counted from 0)" },
        { "--junit=",        K::prefix, M::batch, O::last,  pathValue,    noDefault, quotesKept, "JUnit XML report of the batch, one test case per job" },
        { "--html=",         K::prefix, M::batch, O::last,  pathValue,    noDefault, quotesKept, "self-contained HTML page of the batch: the summary and a row per job, sortable, filterable and paged" },

        { "--synth=",        K::prefix, M::liveRender, O::first, pathValue, inWords ("the located synthesizer"), quotesStripped, "VST3 bundle, LV2 bundle folder or lv2:URI to load" },
        { "--patch=",        K::prefix, M::liveRender, O::first, pathValue, noDefault, quotesStripped, "patch file applied after loading" },
        { "--preset=",       K::prefix, M::liveRender, O::first, pathValue, noDefault, quotesStripped, "VST3 preset file (.vstpreset) loaded after the patch" },
        { "--note=",         K::prefix, M::liveRender, O::first, lenient (V::integer), defaultValue ("69"), quotesStripped, "MIDI note held for one second" },
        { "--seconds=",      K::prefix, M::liveRender, O::first, lenient (V::number, "seconds"), defaultValue ("1.5"), quotesStripped, "length" },
        { "--out-channels=", K::prefix, M::liveRender, O::first, lenient (V::integer, nullptr, 2, 16), defaultValue ("8"), quotesStripped, "simulated device outputs" },
        { "--block-size=",   K::prefix, M::liveRender, O::first, lenient (V::integer, "samples", 16, 4096), defaultValue ("512"), quotesStripped, "samples per callback" },
        { "--sr=",           K::prefix, M::liveRender, O::first, lenient (V::number, "Hz", 8000, 192000), defaultValue ("44100"), quotesStripped, "sample rate" },
        { "--out=",          K::prefix, M::liveRender, O::first, pathValue, inWords ("none"), quotesStripped, "WAV file of device channels 0 and 1" },
        { "--metrics=",      K::prefix, M::liveRender, O::first, pathValue, defaultValue ("tasks/agent-results/live-metrics.json"), quotesStripped, "result JSON" },
        { "--timeout=",      K::prefix, M::liveRender, O::first, timeLimit, inWords ("no limit"), quotesStripped, "stop a render still running after this many seconds (exit 3)" },

        { "--test-mode",                   K::exact,  M::window, O::first, noValue, noDefault, quotesKept, "no audio or MIDI device, a fixed 1060 x 750 window; with --cdp-port= sets QUORVELLA_TEST_MODE=1" },
        { "--minimized",                   K::exact,  M::window, O::first, noValue, noDefault, quotesKept, "minimise the window 6 s after it is shown" },
        { "--screenshot=",                 K::prefix, M::window, O::last,  pathValue,    noDefault, quotesKept, "once the instrument has loaded, capture the window into this PNG file and quit" },
        { "--synth=",                      K::prefix, M::window, O::each,  pathValue,    noDefault, quotesKept, "load this plugin (a VST3 bundle, an LV2 bundle folder or lv2:URI) into the window" },
        { "--list-audio-devices",          K::exact,  M::window, O::each,  noValue, noDefault, quotesKept, "print the audio devices and their state, then probe the inputs for 12 s" },
        { "--audio-loopback-test",         K::exact,  M::window, O::each,  noValue, noDefault, quotesKept, "play a 440 Hz tone on every output and report which inputs pick it up" },
        { "--record-input",                K::exact,  M::window, O::each,  noValue, noDefault, quotesKept, "record 12 s of the routed input into tasks/agent-results/input-capture.wav" },
        { "--verify-audio-in",             K::exact,  M::window, O::each,  noValue, noDefault, quotesKept, "for 23 s, check that a 660 Hz tone at the input reaches the instrument's output" },
        { "--audio-input-device=",         K::prefix, M::window, O::each,  textValue,    noDefault, quotesKept, "make this device the audio input device" },
        { "--audio-input-channel=",        K::prefix, M::window, O::each,  lenient (V::integer), noDefault, quotesKept, "route this device input channel (-1: none) to the instrument" },
        { "--cdp-port=",                   K::prefix, M::window, O::last,  lenient (V::integer), defaultValue ("0"), quotesKept, "remote-debugging port of the editor's browser (0 or less: none)" },
        { "--webview2-user-data-suffix=",  K::prefix, M::window, O::last,  textValue,    noDefault, quotesKept, "sets QUORVELLA_WEBVIEW_SUFFIX" },
    };

    // Both comparisons are case-sensitive. The "=" belongs to a prefix option's name and keeps
    // similar names apart: "--out-channels=8" does not start with "--out=". An exact option must
    // be the whole token, so "--render-live" does not count as "--render".
    bool matches (const OptionSpec& option, const juce::String& token)
    {
        return option.kind == OptionKind::exact ? token == option.name : token.startsWith (option.name);
    }

    // Removes an opening quote and, only if there was one, a closing quote. The two need not be
    // the same character: "'a b\"" gives "a b". A value without an opening quote keeps a closing
    // one, and a lone quote character becomes empty, because the second test then looks at an
    // empty string.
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
}

// The reference, like the row pointers returned below, stays valid while the program runs, since
// the table is constant. Initialisers of static objects in other source files must not call this,
// as the table may not have been built by then.
const std::vector<OptionSpec>& optionTable()
{
    return table;
}

// Takes a whole token, value included, and looks only at the given mode's rows. "--note=60" finds
// a row for the live render but gives nullptr for the offline render, just as an unknown option
// does.
const OptionSpec* findOptionForToken (OptionMode mode, const juce::String& token)
{
    for (const auto& option : table)
        if (option.mode == mode && matches (option, token))
            return &option;

    return nullptr;
}

// Takes the name exactly as the table spells it, with the "=" of a prefix option: "--jobs=" finds
// its batch row, "--jobs" finds nothing. The mode matters because it selects the rule:
// --out-channels= allows "all" or 1 to 256 in the offline render, but has limits of 2 and 16 in
// the live render.
const OptionSpec* findOption (OptionMode mode, const juce::String& name)
{
    for (const auto& option : table)
        if (option.mode == mode && name == option.name)
            return &option;

    return nullptr;
}

juce::String placeholderOf (ValueType type)
{
    switch (type)
    {
        case ValueType::text:    return "<text>";
        case ValueType::path:    return "<path>";
        case ValueType::number:  return "<number>";
        case ValueType::integer: return "<integer>";
        // An option without a value gets an empty placeholder, so the usage text shows its bare
        // name.
        case ValueType::none:    break;
    }

    return {};
}

// The row's help, then the values it allows and its default: "sample rate: a whole number
// of Hz from 8000 to 384000; default 48000", "event script; default: no events".
juce::String helpLineOf (const OptionSpec& option)
{
    juce::String line (option.help);

    // Rows whose rule yields no description of allowed values get no colon, only their help text.
    if (const auto allowed = allowedValues (option.value); allowed.isNotEmpty())
        line << ": " << allowed;

    // A usable default is printed without a colon and a described one with it. A row with neither
    // ends after its help and allowed values.
    if (option.byDefault.value != nullptr)
        line << "; default " << option.byDefault.value;
    else if (option.byDefault.words != nullptr)
        line << "; default: " << option.byDefault.words;

    return line;
}

// The switch has no default label, so a compiler can warn when a new mode lacks its heading. The
// empty result after it serves values outside the enumeration.
juce::String headingOf (OptionMode mode)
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

juce::String modeName (OptionMode mode)
{
    switch (mode)
    {
        // The character is not ASCII, which is all that juce::String accepts from a plain char
        // pointer, so its bytes are passed explicitly as UTF-8.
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
    // The help begins after 36 characters: two spaces, the name padded to 33, and one more space.
    // Padding never shortens a name, so the 34 characters of "--webview2-user-data-suffix=<text>"
    // push that row's help one column to the right.
    constexpr int nameColumn = 36;

    juce::StringArray lines { "Usage: quorvella-harness [--render | --render-live | --check | --batch=JOBS.jsonl | --help | --version] [options]",
                              "Options are case-sensitive; a prefix option's value is everything after its first \"=\"; "
                              "unknown options are ignored." };
    std::optional<OptionMode> currentMode;

    for (const auto& option : table)
    {
        // An empty optional differs from every mode, so the first row gets a blank line and a
        // heading too.
        if (currentMode != option.mode)
        {
            lines.add ({});
            lines.add (headingOf (option.mode));
            currentMode = option.mode;
        }

        const auto name = juce::String (option.name) + placeholderOf (option.value.type);
        lines.add ("  " + name.paddedRight (' ', nameColumn - 3) + " " + helpLineOf (option));
    }

    return lines;
}

// Prefers the usable default to the described one. With neither, the null pointer becomes an empty
// string.
juce::String defaultWords (const OptionSpec& option)
{
    return option.byDefault.value != nullptr ? option.byDefault.value : option.byDefault.words;
}

// The name keeps its "=", so "--block-size=0", if refused, reads "invalid --block-size= value 0:
// the block size must be" followed by the allowed values.
juce::String refusalOf (const OptionSpec& option, const juce::String& value)
{
    // Rows built with lenient, and plain text, path and flag rows, are given no subject, so they
    // must not get here.
    jassert (option.value.subject != nullptr);
    return juce::String ("invalid ") + option.name + " value " + value + ": " + option.value.subject + " must be " + allowedValues (option.value);
}

// The mode is fixed for the reader's life. Code that needs options of two modes needs a reader for
// each: a check run takes --report= from the check rows, but --synth= and --plugin= only have rows
// under other modes.
OptionReader::OptionReader (const juce::StringArray& tokenList, OptionMode readerMode)
    : tokens (tokenList), mode (readerMode)
{
}

// A name without a row in this mode is a programming mistake and stops a debug build. In a release
// build the assertion does nothing and the null pointer goes back to the callers, which each test
// for it and answer as if the option had not been given.
const OptionSpec* OptionReader::row (const char* name) const
{
    const auto* option = findOption (mode, name);
    jassert (option != nullptr); // every option a reader asks for has its row in the table
    return option;
}

// Meant for exact options. A prefix option would count as given only if its token were the bare
// name with nothing after the "=".
bool OptionReader::isGiven (const char* name) const
{
    const auto* option = row (name);
    return option != nullptr && hasExactToken (tokens, option->name);
}

// No value means that no token matched; an empty string means that the option was given with
// nothing after its "=". Callers can rely on the difference: "--metrics=" is an explicit empty
// path, not a request for the default.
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

        // Each further match overwrites the one before, so without the break below the last token
        // wins. For "--out=a.wav --out=b.wav" the offline render gets b.wav, while the live
        // render, whose row says first, stops at a.wav. A row marked each also yields its last
        // token here; use values to get them all.
        value = optionValue (token);

        if (option->occurrence == Occurrence::first)
            break;
    }

    // Quotes are removed after the value has been cut from the token, so --synth=\"a b\" works in
    // the live render. A token that opens with a quote before the option's name does not match the
    // row at all.
    if (value.has_value() && option->stripsQuotes)
        value = withoutSurroundingQuotes (*value);

    return value;
}

// Returns the value of every matching token in command-line order, whatever occurrence the row
// states, and an empty list when there is none; defaults are not filled in. Only the first "="
// splits a token, so "--param=Cutoff=0.5" gives "Cutoff=0.5" whole.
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

// The default replaces only a missing option. One given with an empty value returns that empty
// string, which is how "--report=" turns the check report off.
juce::String OptionReader::textOrDefault (const char* name) const
{
    if (const auto value = text (name))
        return *value;

    // A default in words is for readers of the help and must not pass for a value, so such rows
    // give an empty string, as do rows without a default.
    const auto* option = row (name);
    return option != nullptr && option->byDefault.value != nullptr ? option->byDefault.value : juce::String();
}

// Combines default, special word and given text into one result. The type serves only the
// assertion, which release builds drop, hence the maybe_unused mark.
OptionValue<double> OptionReader::numericValue (const char* name, [[maybe_unused]] ValueType type) const
{
    OptionValue<double> read;
    const auto* option = row (name);

    if (option == nullptr)
        return read;

    jassert (option->value.type == type); // asked for as the number or integer its row says it is

    // The default goes in first and passes through the same rule as given text. With no matching
    // token it is the result; without a usable default the value stays empty.
    if (option->byDefault.value != nullptr)
        read.value = readValue (option->value, option->byDefault.value);

    if (const auto given = text (name))
    {
        // The word is tested before the number, case-sensitively. The default is cleared because a
        // word has no number, so callers should look at isWord before they take an empty value to
        // mean that the option is missing.
        if (option->value.word != nullptr && *given == option->value.word)
        {
            read.isWord = true;
            read.value.reset();
        }
        else if (const auto value = readValue (option->value, *given))
        {
            read.value = value;
        }
        else
        {
            // The default, if there is one, remains in value beside the refusal. A caller must
            // therefore check refusal first, or a rejected sample rate would quietly turn into
            // 48000.
            read.refusal = refusalOf (*option, *given);
        }
    }

    return read;
}

OptionValue<double> OptionReader::number (const char* name) const
{
    return numericValue (name, ValueType::number);
}

// Whole numbers are read as double as well, which holds every 32-bit integer exactly, so the cast
// back loses nothing for them. An empty value stays empty instead of becoming 0, and the refusal
// and the word flag are passed on unchanged.
OptionValue<int> OptionReader::integer (const char* name) const
{
    const auto read = numericValue (name, ValueType::integer);
    return { read.value.has_value() ? std::optional<int> (static_cast<int> (*read.value)) : std::nullopt, read.refusal, read.isWord };
}

} // namespace quorvella
