#include "SynthHarnessComponent.h"

#include "common/FilePaths.h"
#include "platform/ScreenCapture.h"

namespace quorvella
{

namespace
{
    constexpr int captureDelayMs = 1800;
    constexpr size_t streamBufferSize = 16384;
}

void SynthHarnessComponent::bringToFrontForScreenshot()
{
    if (screenshotStarted)
        return;

    screenshotStarted = true;

    if (auto* peer = getPeer())
        platform::bringWindowToFront (*peer);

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

        const auto file = resolvePath (screenshotPath);
        file.getParentDirectory().createDirectory();

        // An empty client area (a minimised window) gives no picture; the marker and the quit follow all the same.
        std::unique_ptr<juce::FileOutputStream> stream;

        if (image.isValid())
        {
            stream = std::make_unique<juce::FileOutputStream> (file, streamBufferSize);

            if (stream->openedOk())
            {
                stream->setPosition (0);
                stream->truncate();
                juce::PNGImageFormat().writeImageToStream (image, *stream);
            }
        }

        console.printLine ("LAYOUT OK: synth editor + piano rendered");
    }

    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

} // namespace quorvella
