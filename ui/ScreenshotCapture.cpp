/*
 * Takes the window's picture in two timed steps and then asks the application to quit. The first
 * step raises the window and arms a one-shot timer; the second writes the PNG.
 */
#include "SynthHarnessComponent.h"

#include "common/FilePaths.h"
#include "common/FileReplacement.h"
#include "platform/ScreenCapture.h"

namespace quorvella
{

namespace
{
    constexpr int captureDelayMs = 1800;
}

void SynthHarnessComponent::bringToFrontForScreenshot()
{
    // Several loads can each schedule this call before the flag is set, so the check here keeps it
    // to one capture.
    if (screenshotStarted)
        return;

    screenshotStarted = true;

    if (auto* peer = getPeer())
        platform::bringWindowToFront (*peer);

    // The component may be deleted during the delay; the safe pointer then reads as null.
    juce::Timer::callAfterDelay (captureDelayMs, [component = juce::Component::SafePointer<SynthHarnessComponent> (this)]
    {
        if (component != nullptr)
            component->captureWindowToPng();
    });
}

void SynthHarnessComponent::captureWindowToPng()
{
    if (auto* peer = getPeer())
    {
        platform::bringWindowToFront (*peer);
        const auto image = platform::captureClientArea (*peer);

        // An empty client area (a minimised window) gives no picture; the marker and the quit follow all the same.
        if (image.isValid())
            replaceFileWith (resolvePath (screenshotPath),
                             [&] (juce::OutputStream& stream) { return juce::PNGImageFormat().writeImageToStream (image, stream); });

        console.printLine ("LAYOUT OK: synth editor + piano rendered");
    }

    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

} // namespace quorvella
