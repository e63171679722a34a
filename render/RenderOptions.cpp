#include "RenderOptions.h"

#include "common/CommandLineOptions.h"
#include "hosting/SynthLocator.h"

namespace quorvella
{

RenderOptions parseRenderOptions (const juce::StringArray& tokens)
{
    const OptionReader given (tokens, OptionMode::render);
    RenderOptions options;

    options.synthPath = given.text ("--synth=").value_or (startupSynthPath());
    options.patchPath = given.text ("--patch=").value_or (options.patchPath);
    options.scriptPath = given.text ("--script=").value_or (options.scriptPath);
    options.inputWavPath = given.text ("--input-wav=").value_or (options.inputWavPath);
    options.outPath = given.text ("--out=").value_or (options.outPath);
    options.metricsPath = given.text ("--metrics=").value_or (options.metricsPath);
    options.seconds = static_cast<float> (given.number ("--seconds=").value_or (options.seconds));
    return options;
}

} // namespace quorvella
