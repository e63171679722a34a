#include "RenderOptions.h"

#include "app/CommandLine.h"
#include "hosting/SynthLocator.h"

namespace quorvella
{

RenderOptions parseRenderOptions (const juce::StringArray& tokens)
{
    RenderOptions options;
    options.synthPath = startupSynthPath();

    for (const auto& token : tokens)
    {
        const auto value = optionValue (token);

        if (token.startsWith ("--synth="))           options.synthPath = value;
        else if (token.startsWith ("--patch="))      options.patchPath = value;
        else if (token.startsWith ("--script="))     options.scriptPath = value;
        else if (token.startsWith ("--seconds="))    options.seconds = value.getFloatValue();
        else if (token.startsWith ("--input-wav="))  options.inputWavPath = value;
        else if (token.startsWith ("--out="))        options.outPath = value;
        else if (token.startsWith ("--metrics="))    options.metricsPath = value;
    }

    return options;
}

} // namespace quorvella
