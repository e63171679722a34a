/*
 * Builds the manual page as a list of roff lines, joined into one text at the end. Plain text has
 * to pass through roffText exactly once, either directly or by way of bold, italic and item, while
 * macros and font changes are put round it unescaped. The modes, options, checks and exit codes
 * come from shared tables, so a new row there reaches the page by itself; the environment, files
 * and examples are kept in this file's own tables.
 */
#include "ManualPage.h"

#include "check/CheckRegistry.h"
#include "common/CommandLineOptions.h"
#include "common/ExitCodes.h"
#include "common/HarnessVersion.h"

namespace quorvella
{

namespace
{
    // What a user sets or the harness reads that changes what it does; README's table lists
    // what the window mode sets for its web views too.
    struct ManualEntry
    {
        // Both fields hold plain text and are escaped when the page is built, so no roff belongs
        // in the tables.
        const char* name;
        const char* text;
    };

    constexpr ManualEntry environment[] = {
        { "QUORVELLA_SYNTH_VST3", "full path of the default synthesizer bundle (used when it exists)" },
        { "QUORVELLA_VST3_DIR", "folder holding \"Quorvella Synthesizer.vst3\", the default synthesizer" },
        { "LV2_PATH", "folders (separated by :) where --synth=lv2:URI also looks for the plugin, after the installed ones" },
        { "TMPDIR", "the temporary folder when it names one that exists (else /tmp): the render's sample spool, spooled outputs, stand-in bundles" },
        { "XDG_CONFIG_HOME", "the window mode's settings and window-size files live in $XDG_CONFIG_HOME/Quorvella (default ~/.config/Quorvella)" },
        { "DISPLAY", "the X display of the window mode; the other modes need none" },
        { "JACK_DEFAULT_SERVER", "the JACK server the live engine connects to (read by JACK)" },
    };

    constexpr ManualEntry files[] = {
        { "tasks/agent-results/", "below the working folder: where the outputs go by default (agent-render.wav, agent-metrics.json, agent-check.json, agent-compare.json, live-metrics.json)" },
        { "/usr/lib/quorvella-harness/quorvella-vst3-shim.so", "the stand-in module the harness copies into a bundle of its own for a VST3 plugin that names its classes only in Unicode (beside the executable in a build folder)" },
        { "/usr/share/quorvella-harness/schemas/", "JSON Schemas of the JSON the harness writes, and the XSD of its JUnit files" },
        { "/usr/share/doc/quorvella-harness/README.md", "the full documentation: every output's members, the event script, patches, batches, the check suite" },
    };

    // Here the name is a whole command line and the text says what it does; the page prints the
    // text first and the command below it.
    constexpr ManualEntry examples[] = {
        { "quorvella-harness --render --synth=Synth.vst3 --script=chord.json --seconds=4 --out=chord.wav",
          "renders an event script to a WAV file and prints the metrics as one JSON line" },
        { "quorvella-harness --check --synth=lv2:http://drobilla.net/plugins/mda/JX10 --junit=checks.xml",
          "runs the check suite at level 5 on an LV2 instrument, with a JUnit file for a CI server" },
        { "quorvella-harness --batch=jobs.jsonl --jobs=4",
          "renders one job per line of a JSON Lines file in four worker processes" },
        { "quorvella-harness --list-plugins --synth=Synth.vst3", "prints the plugin classes of a bundle as one JSON line" },
    };

    // Only the text is escaped, not the font changes round it, whose backslashes must reach roff
    // as they are: "--help" becomes \fB\-\-help\fR.
    juce::String bold (const juce::String& text)   { return "\\fB" + roffText (text) + "\\fR"; }
    juce::String italic (const juce::String& text) { return "\\fI" + roffText (text) + "\\fR"; }

    // The name goes in unescaped, so it must be free of characters that roff treats specially, as
    // the fixed headings passed here are.
    void section (juce::StringArray& page, const char* name)
    {
        page.add (juce::String (".SH ") + name);
    }

    // The term arrives as finished roff and goes in as it stands, but the text arrives plain and
    // is escaped here; text escaped beforehand would show its escapes on the page. The term must
    // be a single line, since .TP takes just the next line as the tag.
    void item (juce::StringArray& page, const juce::String& term, const juce::String& text)
    {
        page.add (".TP");
        page.add (term);
        page.add (roffText (text));
    }

    // For the exit code table's texts, whose backticks are Markdown marks that would otherwise
    // show up on the page.
    juce::String withoutBackticks (const juce::String& text)
    {
        return text.removeCharacters ("`");
    }
}

// Takes one line of text at a time, because the guard at the end looks only at the start of the
// whole string.
juce::String roffText (const juce::String& text)
{
    juce::String out;

    // Steps by whole code points rather than bytes, so a character beyond ASCII gives one escape
    // and not one for each byte of its UTF-8 form.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // A backslash becomes \e, which prints the escape character itself. Beyond ASCII, the code
        // point is written in upper-case hex padded to four digits: é is U+00E9 and gives
        // \[u00E9], while a code point above FFFF keeps its five or six digits.
        if (c == '\\')
            out << "\\e";
        else if (c == '-')
            out << "\\-";
        else if (c < 128)
            out << juce::String::charToString (c);
        else
            out << "\\[u" << juce::String::toHexString (static_cast<int> (c)).toUpperCase().paddedLeft ('0', 4) << "]";
    }

    // A line that starts with a period or an apostrophe would be a request.
    return out.startsWithChar ('.') || out.startsWithChar ('\'') ? "\\&" + out : out;
}

juce::String manualPage()
{
    // The opening lines are already roff, with their hyphens escaped by hand, save for the parts
    // passed to roffText. The .TH fields are title, section, date, source and manual, and the date
    // is left empty.
    juce::StringArray page {
        ".TH QUORVELLA\\-HARNESS 1 \"\" \"quorvella\\-harness " + roffText (harnessVersion()) + "\" \"User Commands\"",
        ".SH NAME",
        "quorvella\\-harness \\- host an instrument plugin and render, check, compare and batch it",
        ".SH SYNOPSIS",
        ".B quorvella\\-harness",
        "[\\fB\\-\\-render\\fR | \\fB\\-\\-render\\-live\\fR | \\fB\\-\\-check\\fR | \\fB\\-\\-batch=\\fR\\fIJOBS.jsonl\\fR | "
        "\\fB\\-\\-list\\-plugins\\fR | \\fB\\-\\-list\\-params\\fR | \\fB\\-\\-list\\-programs\\fR | \\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR] [\\fIoptions\\fR]",
        ".SH DESCRIPTION",
        roffText ("quorvella-harness hosts one instrument plugin (VST3 or LV2) and exercises it: offline renders to a WAV "
                  "file and metrics, a comparison with a reference, a live render through its audio engine's callback, a check "
                  "suite that judges the instrument, and batches of renders in worker processes. Without a mode it opens its "
                  "window (the instrument's editor, an on-screen keyboard, MIDI input and an audio device). Each mode runs the "
                  "plugin in a supervised copy of the process, so that a plugin that hangs or crashes is reported, by its exit "
                  "code, rather than taking the harness with it."),
        ".PP",
        roffText ("Options are case-sensitive; a prefix option's value is everything after its first \"=\"; unknown options "
                  "are ignored."),
    };

    // The mode of the row before; empty at the start, so the first row differs from it whatever
    // its own mode is.
    std::optional<OptionMode> mode;

    for (const auto& option : optionTable())
    {
        // Only neighbouring rows are compared, so the option table has to keep the rows of a mode
        // together: a mode that came back further down would get a second heading.
        if (mode != option.mode)
        {
            // The first row opens MODES, and the first change away from OptionMode::any opens
            // OPTIONS. Rows under OptionMode::any get no subheading of their own.
            if (! mode.has_value())
                section (page, "MODES");
            else if (*mode == OptionMode::any)
                section (page, "OPTIONS");

            if (option.mode != OptionMode::any)
                page.add (".SS " + roffText (headingOf (option.mode)));

            // Updated last, since the tests above need the mode of the row before.
            mode = option.mode;
        }

        const auto placeholder = placeholderOf (option.value.type);
        // Italics take the place of the angle brackets, so a placeholder <N> would print as an
        // italic N. An option without a placeholder adds nothing, not even an empty pair of font
        // changes.
        item (page, bold (option.name) + (placeholder.isEmpty() ? juce::String() : italic (placeholder.removeCharacters ("<>"))),
              helpLineOf (option));
    }

    section (page, "CHECKS");
    page.add (roffText ("--check runs these, in this order, each from its level on (--check-level=, 1 to 10, default 5):"));

    for (const auto& check : declaredChecks())
        item (page, bold (check.name) + roffText (" (from level " + juce::String (check.runsFrom) + ")"), check.passesWhen);

    section (page, "EXIT STATUS");
    page.add (roffText ("Each code means one thing in every mode that uses it: 0 done, 1 the synth (or the window's display) "
                        "not there, 2 an output not written or an input or value refused, 3 the synth hung, 4 it crashed or "
                        "ended the process, 5 the render differs from its reference, 6 a check failed."));
    juce::String exitMode;

    for (const auto& row : exitCodeTable())
    {
        // A row with an empty mode belongs to the last mode named above it, so a heading is added
        // only where a mode is given.
        if (juce::String (row.mode).isNotEmpty())
        {
            exitMode = withoutBackticks (row.mode);
            page.add (".SS " + roffText (exitMode));
        }

        // Codes that share a meaning go into one term: 3 and 4 in the same row print as "3, 4".
        juce::StringArray codes;

        for (const auto code : row.codes)
            codes.add (juce::String (code));

        item (page, bold (codes.joinIntoString (", ")), withoutBackticks (row.meaning));
    }

    section (page, "ENVIRONMENT");

    for (const auto& entry : environment)
        item (page, bold (entry.name), entry.text);

    section (page, "FILES");

    for (const auto& entry : files)
        item (page, italic (entry.name), entry.text);

    section (page, "EXAMPLES");

    for (const auto& entry : examples)
    {
        page.add (".PP");
        page.add (roffText (entry.text) + ":");
        // .nf turns off line filling, so the command is not run together or rewrapped like prose,
        // and .RS indents it; .fi and .RE then undo the two in reverse order.
        page.addArray ({ ".RS", ".nf", roffText (entry.name), ".fi", ".RE" });
    }

    section (page, "SEE ALSO");
    page.add (bold ("jackd") + "(1), the README at " + italic ("/usr/share/doc/quorvella-harness/README.md"));

    // Joining puts newlines only between the lines, so the last line gets its own here.
    return page.joinIntoString ("\n") + "\n";
}

} // namespace quorvella
