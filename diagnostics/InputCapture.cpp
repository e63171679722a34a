/*
 * Starts and ends a recording of the input, which the audio callback fills in between. Starting
 * prepares the buffer and then raises the active flag; finishing lowers it, reads how many samples
 * arrived, prints an analysis of them and writes them to a WAV file. The two sides share the
 * buffer, the write position and the flags, so the order of the stores matters.
 */
#include "engine/TestAudioProcessor.h"

#include "CaptureAnalysis.h"
#include "common/FilePaths.h"
#include "audiofile/WavFiles.h"

namespace quorvella
{

void TestAudioProcessor::startInputCapture (double seconds)
{
    // False makes the callback record its input stage instead of the synth output.
    recordMaster = false;
    recordActive = false;

    // The callback does not run while the buffer is resized.
    const juce::ScopedLock handOver (handOverLock);
    // At least one sample, so that a length of zero or less still gives a valid buffer. At 48000
    // Hz, 2.5 seconds make 120000 samples.
    const auto length = juce::jmax (1, static_cast<int> (seconds * recordSampleRate));
    // Old content is not kept and a large enough allocation is reused, so the buffer may hold
    // stale samples until it is cleared.
    recordBuffer.setSize (1, length, false, false, true);
    recordBuffer.clear();
    recordWritePos = 0;
    // Set last, with release order, so that recording starts on a cleared buffer and a position of
    // 0.
    recordActive.store (true, std::memory_order_release);
}

bool TestAudioProcessor::finishInputCapture (const juce::String& path)
{
    recordActive.store (false, std::memory_order_release);
    // Pairs with the release store in record(): the samples below this position are visible here.
    const auto captured = recordWritePos.load (std::memory_order_acquire);

    if (captured < 1)
    {
        console.printLine (formatText ("[record] no samples captured (bufSamples=%d recordMaster=%d cb=%lld synthBlockHits=%lld masterBranchHits=%lld active=%d)",
                                       recordBuffer.getNumSamples(), recordMaster ? 1 : 0, static_cast<long long> (callbackCount.load()),
                                       static_cast<long long> (synthBlockHits.load()), static_cast<long long> (masterBranchHits.load()),
                                       recordActive ? 1 : 0));
        return false;
    }

    const auto analysis = analyseCapture (recordBuffer.getReadPointer (0), captured, recordSampleRate);
    recordTone660Db = analysis.tone660Db;

    console.printLine (formatText ("[record] samples=%d peak=%.4f (%.1f dBFS) rms=%.4f windowRmsVariation=%.5f tone660Hz=%.1f dB -> %s",
                                   captured, static_cast<double> (analysis.peak), static_cast<double> (analysis.peakDb),
                                   static_cast<double> (analysis.rms), static_cast<double> (analysis.windowRmsVariation),
                                   static_cast<double> (analysis.tone660Db), analysis.verdict.toRawUTF8()));

    // The buffer may be only partly filled, so just the captured part goes into the file.
    juce::AudioBuffer<float> capture (1, captured);
    capture.copyFrom (0, 0, recordBuffer, 0, 0, captured);
    return writeWavFile (resolvePath (path), capture, recordSampleRate);
}

} // namespace quorvella
