/*
 * Draws one render as a still image: waveform rows, a 100 ms RMS curve and a spectrogram on a
 * shared time scale, under a heading taken from the metrics. drawRenderPlot fixes the layout
 * first, then summarise streams each source in chunks and reduces it to one range per pixel column
 * plus RMS points, which the draw functions turn into pixels. A matching reference adds its own
 * rows, a difference row and a second RMS curve. Each draw function paints its panel before its
 * content, since the panel fill covers whatever is already there.
 */
#include "RenderPlot.h"

#include "RenderMetrics.h"
#include "common/ConsoleOutput.h"
#include "common/Palette.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace quorvella
{

namespace
{
    // The most samples summarise asks an AudioSource for at once; buffers that a source fills or
    // reads through must hold this many.
    constexpr int plotChunkSamples = 65536;
    constexpr int spectrogramOrder = 11;
    constexpr int spectrogramSize = 1 << spectrogramOrder;
    constexpr int spectrogramColumnWidth = 4, spectrogramRowHeight = 2;
    // Bottom of the colour scale only. Levels from metricsDb reach down to -144 and are clamped to
    // this when coloured.
    constexpr float lowestDb = -120.0f;
    // Lower end of the logarithmic frequency scale. The spectrogram rows and the Hz labels must
    // both use it, or the labels drift from the picture.
    constexpr double lowestHz = 20.0;

    constexpr juce::uint32 waveformColour = Palette::accent;
    constexpr juce::uint32 referenceColour = Palette::ok;
    constexpr juce::uint32 differenceColour = Palette::alert;
    constexpr juce::uint32 gridColour = Palette::shadowDark;

    // Reads numSamples samples of every channel from a sample position into the buffer.
    using AudioSource = std::function<void (juce::AudioBuffer<float>&, juce::int64 start, int numSamples)>;

    // What the waveform rows and the RMS curve show of one source: the lowest and highest sample
    // of each channel in each pixel column, and the 100 ms RMS of the channels' mix.
    struct Overview
    {
        // Indexed by channel, then pixel column. A column that received no finite sample keeps the
        // default range 0 to 0 and is drawn as one pixel on the centre line.
        std::vector<std::vector<juce::Range<float>>> columns;
        // One value for each whole 100 ms window, so it is empty when the source is shorter than
        // that.
        std::vector<float> rmsDb;
    };

    // Makes a single pass in chunks, so memory does not grow with the audio except for the RMS
    // points. total, channels and numColumns must be above zero: total and channels are divisors,
    // and samples are stored by column.
    Overview summarise (const AudioSource& read, int channels, juce::int64 total, double sampleRate, int numColumns)
    {
        Overview overview;
        overview.columns.assign (static_cast<size_t> (channels), std::vector<juce::Range<float>> (static_cast<size_t> (numColumns)));
        // Marks columns that already hold a sample. Without it the default range 0 to 0 would join
        // the first union, and a column spanning 0.3 to 0.5 would show as 0 to 0.5.
        std::vector<std::vector<bool>> seen (static_cast<size_t> (channels), std::vector<bool> (static_cast<size_t> (numColumns)));

        // 4410 samples at 44100 Hz. The lower limit of 1 keeps the length usable at tiny sample
        // rates.
        const auto rmsLength = std::max<juce::int64> (1, std::llround (0.1 * sampleRate));
        // The sum and fill count live outside the chunk loop because RMS windows run across chunk
        // boundaries.
        double rmsSum = 0.0;
        juce::int64 rmsFill = 0;
        juce::AudioBuffer<float> chunk (channels, plotChunkSamples);

        for (juce::int64 start = 0; start < total; start += plotChunkSamples)
        {
            // The last chunk is usually shorter. Samples beyond count are left over from the chunk
            // before and must not be read.
            const auto count = static_cast<int> (std::min<juce::int64> (plotChunkSamples, total - start));
            read (chunk, start, count);

            for (int i = 0; i < count; ++i)
            {
                // start is 64-bit, which keeps the product from overflowing int on long files. As
                // start + i stays below total, the result stays below numColumns: with 48000
                // samples and 1000 columns, sample 47999 gives 999.
                const auto column = static_cast<size_t> ((start + i) * numColumns / total);
                auto mix = 0.0f;

                for (size_t ch = 0; ch < static_cast<size_t> (channels); ++ch)
                {
                    const auto sample = chunk.getSample (static_cast<int> (ch), i);

                    // A NaN or infinity would spoil the range and the rest of the RMS window.
                    // Skipping it leaves that channel counting as zero in the mix, which is still
                    // divided by the full channel count.
                    if (! std::isfinite (sample))
                        continue;

                    mix += sample;
                    auto& range = overview.columns[ch][column];
                    range = seen[ch][column] ? range.getUnionWith (sample) : juce::Range<float> (sample, sample);
                    seen[ch][column] = true;
                }

                mix /= static_cast<float> (channels);
                rmsSum += static_cast<double> (mix) * mix;

                // A window that is not full when the audio ends is dropped, in line with the RMS
                // curve in the metrics.
                if (++rmsFill == rmsLength)
                {
                    overview.rmsDb.push_back (metricsDb (static_cast<float> (std::sqrt (rmsSum / static_cast<double> (rmsLength)))));
                    rmsSum = 0.0;
                    rmsFill = 0;
                }
            }
        }

        return overview;
    }

    // Each column: the level in dB of each row's band of frequencies, lowest row first, from a
    // Hann-windowed frame of the mix that starts at the column's time.
    std::vector<std::vector<float>> spectrogram (juce::AudioFormatReader& reader, int numColumns, int numRows)
    {
        const auto total = reader.lengthInSamples;
        const auto channels = static_cast<int> (reader.numChannels);
        const auto nyquist = reader.sampleRate / 2.0;
        juce::dsp::FFT fft (spectrogramOrder);
        juce::AudioBuffer<float> frame (channels, spectrogramSize);
        // The transform works in place and needs twice its size: samples go into the first half,
        // and the magnitudes come back from the start of the array.
        std::vector<float> data (static_cast<size_t> (2 * spectrogramSize));
        std::vector<std::vector<float>> columns;

        for (int c = 0; c < numColumns; ++c)
        {
            // Frames near the end are pulled back so that they stay full, so the last few columns
            // can show the same frame. If the audio is shorter than a frame, total -
            // spectrogramSize is negative and the start becomes 0.
            const auto start = std::max<juce::int64> (0, std::min<juce::int64> (c * total / numColumns, total - spectrogramSize));
            // Audio shorter than a frame fills only part of it; clearing makes the rest silence.
            frame.clear();
            reader.read (&frame, 0, static_cast<int> (std::min<juce::int64> (spectrogramSize, total - start)), start, true, true);
            std::fill (data.begin(), data.end(), 0.0f);

            for (int i = 0; i < spectrogramSize; ++i)
            {
                auto mix = 0.0f;

                for (int ch = 0; ch < channels; ++ch)
                    mix += frame.getSample (ch, i);

                // The Hann window falls to zero at both ends of the frame, which limits the
                // leakage of a strong tone into distant bins.
                const auto window = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * static_cast<float> (i) / (spectrogramSize - 1)));
                // One non-finite sample would spread through the transform into every bin, so that
                // instant is replaced by silence.
                data[static_cast<size_t> (i)] = std::isfinite (mix) ? window * mix / static_cast<float> (channels) : 0.0f;
            }

            fft.performFrequencyOnlyForwardTransform (data.data(), true);

            std::vector<float> rows (static_cast<size_t> (numRows), -144.0f);

            for (int r = 0; r < numRows; ++r)
            {
                // Rows are equal steps in log frequency. At 48 kHz with 115 rows, each band's
                // upper edge is about 1.064 times its lower one, and row 0 covers 20 to about 21.3
                // Hz.
                const auto lowHz = lowestHz * std::pow (nyquist / lowestHz, static_cast<double> (r) / numRows);
                const auto highHz = lowestHz * std::pow (nyquist / lowestHz, static_cast<double> (r + 1) / numRows);
                // Bin 0 is left out as DC. At 48 kHz a bin is about 23.4 Hz wide, so 20 Hz gives 0
                // and is raised to 1; several of the lowest rows therefore show the same bin.
                const auto firstBin = juce::jlimit (1, spectrogramSize / 2 - 1, static_cast<int> (lowHz * spectrogramSize / reader.sampleRate));
                // Using firstBin as the lower limit gives every row at least one bin. The top
                // row's upper edge is the Nyquist frequency, bin 1024, which is lowered to 1023.
                const auto lastBin = juce::jlimit (firstBin, spectrogramSize / 2 - 1, static_cast<int> (highHz * spectrogramSize / reader.sampleRate));
                auto strongest = 0.0f;

                for (int bin = firstBin; bin <= lastBin; ++bin)
                    strongest = juce::jmax (strongest, data[static_cast<size_t> (bin)]);

                // A full-scale sine centred on a bin has magnitude size / 4, here 512, because the
                // Hann window averages one half and the energy splits between positive and
                // negative frequencies. Dividing by it makes such a sine read 0 dB.
                rows[static_cast<size_t> (r)] = metricsDb (strongest / (spectrogramSize / 4.0f));
            }

            columns.push_back (std::move (rows));
        }

        return columns;
    }

    // Maps -120 dB to position 0 and 0 dB to 1, so -60 dB lands at 0.5. Levels outside that range
    // take the end colours.
    juce::Colour levelColour (float db)
    {
        // Built on the first call and then reused, as this runs once for each spectrogram cell.
        static const juce::ColourGradient scale = []
        {
            juce::ColourGradient g (juce::Colour (Palette::panel), 0.0f, 0.0f, juce::Colour (0xffffd166), 1.0f, 0.0f, false);
            g.addColour (0.35, juce::Colour (Palette::accent).withMultipliedSaturation (0.6f));
            g.addColour (0.7, juce::Colour (Palette::alert));
            return g;
        }();

        return scale.getColourAtPosition (juce::jlimit (0.0, 1.0, static_cast<double> ((db - lowestDb) / -lowestDb)));
    }

    // A step of 1, 2 or 5 times a power of ten that puts at most about eight ticks over the span.
    double niceStep (double span)
    {
        // The span must be positive for the logarithm. A span of 3 gives 0.375 and power 0.1, so
        // the step is 0.5; a span of 60 gives 7.5, which is above 5, so the step is 10.
        const auto rough = span / 8.0;
        const auto power = std::pow (10.0, std::floor (std::log10 (rough)));

        for (const auto factor : { 1.0, 2.0, 5.0 })
            if (factor * power >= rough)
                return factor * power;

        return 10.0 * power;
    }

    juce::Font labelFont()  { return juce::Font (13.0f); }

    // Draws below the area's bottom edge, taking 20 pixels there, so the layout must leave that
    // gap under any panel with an axis.
    void drawTimeAxis (juce::Graphics& g, juce::Rectangle<int> area, double seconds)
    {
        if (seconds <= 0.0)
            return;

        const auto step = niceStep (seconds);
        g.setFont (labelFont());

        // Adding step repeatedly gathers rounding error; the small allowance keeps a last tick
        // that falls exactly on the end.
        for (auto t = 0.0; t <= seconds + step * 1.0e-6; t += step)
        {
            const auto x = area.getX() + static_cast<int> (std::lround (t / seconds * area.getWidth()));
            g.setColour (juce::Colour (gridColour));
            g.drawVerticalLine (x, static_cast<float> (area.getBottom()), static_cast<float> (area.getBottom() + 4));
            g.setColour (juce::Colour (Palette::mutedText));
            g.drawText (juce::String (t, step < 1.0 ? (step < 0.01 ? 3 : 2) : 0) + " s", x - 40, area.getBottom() + 4, 80, 16,
                        juce::Justification::centredTop);
        }
    }

    // A panel with its label left of it, clear of the axis labels that take labelGap pixels.
    void drawPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, int labelGap = 24)
    {
        g.setColour (juce::Colour (Palette::face));
        g.fillRect (area);
        g.setColour (juce::Colour (gridColour));
        g.drawRect (area);
        g.setColour (juce::Colour (Palette::text));
        g.setFont (labelFont());
        // With a left edge of 140 and the default gap, the label's box ends at x 116, just before
        // the scale numbers that start at 120. A panel with wider numbers must pass a larger gap.
        g.drawFittedText (label, 4, area.getY(), area.getX() - labelGap - 4, area.getHeight(), juce::Justification::centredRight, 3);
    }

    // Expects one column per pixel of the area's width, as each is drawn one pixel wide from the
    // left edge.
    void drawWaveform (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<juce::Range<float>>& columns, juce::uint32 colour,
                       const juce::String& label, const std::vector<double>& noteOnSeconds, double seconds)
    {
        drawPanel (g, area, label);

        const auto centre = area.getCentreY();
        const auto half = area.getHeight() / 2 - 2;
        // y grows downwards, so positive values are subtracted from the centre. Samples beyond
        // full scale are clamped to stay inside the panel; in a row 85 pixels high, half is 40 and
        // 0.5 lies 20 pixels above the centre.
        const auto yFor = [&] (float value) { return centre - static_cast<int> (std::lround (juce::jlimit (-1.0f, 1.0f, value) * static_cast<float> (half))); };

        g.setColour (juce::Colour (gridColour));
        g.drawHorizontalLine (centre, static_cast<float> (area.getX()), static_cast<float> (area.getRight()));
        g.setFont (labelFont().withHeight (11.0f));
        g.setColour (juce::Colour (Palette::mutedText));
        g.drawText ("1", area.getX() - 20, area.getY(), 16, 12, juce::Justification::centredRight);
        g.drawText ("-1", area.getX() - 20, area.getBottom() - 12, 16, 12, juce::Justification::centredRight);

        for (const auto t : noteOnSeconds)
        {
            // A note exactly at the end would land on the first pixel right of the panel, so the
            // upper limit is exclusive.
            if (t < 0.0 || t >= seconds)
                continue;

            const auto x = area.getX() + static_cast<int> (t / seconds * area.getWidth());
            g.setColour (juce::Colour (Palette::mutedText).withAlpha (0.5f));
            g.drawVerticalLine (x, static_cast<float> (area.getY()), static_cast<float> (area.getBottom()));
        }

        // The waveform is drawn after the note lines, so it covers them where they cross.
        g.setColour (juce::Colour (colour));

        for (size_t x = 0; x < columns.size(); ++x)
        {
            const auto top = yFor (columns[x].getEnd()), bottom = yFor (columns[x].getStart());
            // The added 1 keeps a column whose lowest and highest sample share a pixel visible, so
            // silence appears as a line.
            g.fillRect (area.getX() + static_cast<int> (x), top, 1, bottom - top + 1);
        }
    }

    void drawRms (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<std::pair<std::vector<float>, juce::uint32>>& curves,
                  double seconds)
    {
        drawPanel (g, area, "RMS (100 ms)\ndBFS", 40);

        // 0 dB is the top edge and -100 dB the bottom, with values outside held at the edges. In a
        // panel 120 pixels high, -20 dB lies 24 pixels down.
        const auto yFor = [&] (float db) { return static_cast<float> (area.getY()) + juce::jlimit (0.0f, 1.0f, db / -100.0f) * static_cast<float> (area.getHeight()); };

        g.setFont (labelFont().withHeight (11.0f));

        for (const auto db : { 0.0f, -20.0f, -40.0f, -60.0f, -80.0f, -100.0f })
        {
            g.setColour (juce::Colour (gridColour).withAlpha (0.5f));
            g.drawHorizontalLine (static_cast<int> (yFor (db)), static_cast<float> (area.getX()), static_cast<float> (area.getRight()));
            g.setColour (juce::Colour (Palette::mutedText));
            g.drawText (juce::String (static_cast<int> (db)), area.getX() - 34, static_cast<int> (yFor (db)) - 6, 30, 12,
                        juce::Justification::centredRight);
        }

        // Later curves are stroked over earlier ones, so the reference lies on top of the render
        // where they agree.
        for (const auto& [series, colour] : curves)
        {
            juce::Path path;

            for (size_t i = 0; i < series.size(); ++i)
            {
                // Each point sits in the middle of its window: the first at 0.05 s, the next at
                // 0.15 s.
                const auto x = static_cast<float> (area.getX()) + static_cast<float> ((static_cast<double> (i) + 0.5) * 0.1 / seconds * area.getWidth());
                i == 0 ? path.startNewSubPath (x, yFor (series[i])) : path.lineTo (x, yFor (series[i]));
            }

            g.setColour (juce::Colour (colour));
            g.strokePath (path, juce::PathStrokeType (1.5f));
        }
    }

    void drawSpectrogram (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<std::vector<float>>& columns, double sampleRate)
    {
        drawPanel (g, area, "spectrum\nHz", 44);

        for (size_t c = 0; c < columns.size(); ++c)
            for (size_t r = 0; r < columns[c].size(); ++r)
            {
                g.setColour (levelColour (columns[c][r]));
                // Row 0 is the lowest band, so rows are stacked upwards from the bottom edge.
                g.fillRect (area.getX() + static_cast<int> (c) * spectrogramColumnWidth,
                            area.getBottom() - static_cast<int> (r + 1) * spectrogramRowHeight,
                            spectrogramColumnWidth, spectrogramRowHeight);
            }

        const auto nyquist = sampleRate / 2.0;
        g.setFont (labelFont().withHeight (11.0f));

        for (const auto hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0, 50000.0, 100000.0 })
        {
            // The list is ascending, so every later label would be above the panel too.
            if (hz > nyquist)
                break;

            // The inverse of the row spacing in spectrogram. At 48 kHz, 1000 Hz is about 0.552 of
            // the way up, 126 pixels in a panel 230 high.
            const auto y = area.getBottom() - static_cast<int> (std::log (hz / lowestHz) / std::log (nyquist / lowestHz) * area.getHeight());
            g.setColour (juce::Colour (Palette::mutedText));
            g.drawText (hz >= 1000.0 ? juce::String (hz / 1000.0) + "k" : juce::String (static_cast<int> (hz)),
                        area.getX() - 40, y - 6, 36, 12, juce::Justification::centredRight);
        }
    }

    juce::String headline (const juce::var& m)
    {
        // The casts give each value the type its format specifier expects. Members missing from an
        // empty metrics object read as zero.
        return formatText ("%.3f s   peak %.1f dBFS   RMS %.1f dBFS   DC %.5f   clipped samples %d   NaN %d   Inf %d   peak frequency %.1f Hz",
                           static_cast<double> (m["durationS"]), static_cast<double> (m["peakDbFs"]), static_cast<double> (m["rmsDbFs"]),
                           static_cast<double> (m["dcOffset"]), static_cast<int> (m["clipSamples"]), static_cast<int> (m["nanCount"]),
                           static_cast<int> (m["infCount"]), static_cast<double> (m["peakHz"]));
    }

    AudioSource sourceOf (juce::AudioFormatReader& reader)
    {
        // Captures the reader by reference, so the source must not outlive it.
        return [&reader] (juce::AudioBuffer<float>& buffer, juce::int64 start, int count)
        {
            reader.read (&buffer, 0, count, start, true, true);
        };
    }
}

PlotLayout::PlotLayout (int channelsShown, bool withReference)
    : heading (20, 10, width - 40, 64)
{
    constexpr int left = 140, right = width - 30;
    // The order is rendered channels, reference channels, then the difference row; drawRenderPlot
    // finds its rows by that order. channelsShown must be at least 1, as rows is a divisor below.
    const auto rows = withReference ? 2 * channelsShown + 1 : channelsShown;
    const auto top = 90, bottom = 540, gap = 6;
    // Two channels with a reference make 5 rows: (450 - 24) / 5 gives 85 pixels each, and the last
    // ends at 539. Without a reference, two rows get 222 each.
    const auto rowHeight = (bottom - top - gap * (rows - 1)) / rows;

    for (int r = 0; r < rows; ++r)
        waveformRows.emplace_back (left, top + r * (rowHeight + gap), right - left, rowHeight);

    rmsArea = { left, 580, right - left, 120 };
    spectrogramArea = { left, 740, right - left, 230 };
}

juce::Image drawRenderPlot (juce::AudioFormatReader& rendered, const PlotInputs& inputs)
{
    auto* reference = inputs.reference;
    // The difference is taken sample by sample, so rate, channel count and length must match
    // exactly. Otherwise the plot is laid out and drawn as if no reference had been given.
    const auto comparable = reference != nullptr && reference->sampleRate == rendered.sampleRate
                         && reference->numChannels == rendered.numChannels && reference->lengthInSamples == rendered.lengthInSamples;
    const auto channels = static_cast<int> (rendered.numChannels);
    // The lower limit of 1 gives the layout a row even with no channels, which the width lookup
    // below relies on before the early return.
    const auto shown = juce::jlimit (1, 2, channels);
    const PlotLayout layout (shown, comparable);
    const auto columns = layout.waveformRows.front().getWidth();
    const auto total = rendered.lengthInSamples;
    const auto seconds = static_cast<double> (total) / rendered.sampleRate;

    juce::Image image (juce::Image::RGB, PlotLayout::width, PlotLayout::height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (Palette::background));

    g.setColour (juce::Colour (Palette::text));
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText (inputs.title, layout.heading.withHeight (30), juce::Justification::centredLeft);
    g.setFont (juce::Font (15.0f));
    g.setColour (juce::Colour (Palette::mutedText));
    g.drawText (headline (inputs.metrics) + formatText ("   %.0f Hz, %d channels", rendered.sampleRate, channels),
                layout.heading.withTrimmedTop (34), juce::Justification::centredLeft);

    // Must come before summarise and spectrogram, which divide by these values. The image returned
    // here still carries the title and headline.
    if (total <= 0 || channels <= 0)
        return image;

    // All channels are passed although at most two are drawn, because the RMS curve is taken from
    // the mix of all of them.
    const auto overview = summarise (sourceOf (rendered), channels, total, rendered.sampleRate, columns);
    const juce::StringArray names { "left", "right" };
    std::vector<std::pair<std::vector<float>, juce::uint32>> rmsCurves { { overview.rmsDb, waveformColour } };

    for (int ch = 0; ch < shown; ++ch)
        drawWaveform (g, layout.waveformRows[static_cast<size_t> (ch)], overview.columns[static_cast<size_t> (ch)], waveformColour,
                      shown == 1 ? juce::String ("rendered") : "rendered\n" + names[ch], inputs.noteOnSeconds, seconds);

    if (comparable)
    {
        const auto referenceOverview = summarise (sourceOf (*reference), channels, total, rendered.sampleRate, columns);

        for (int ch = 0; ch < shown; ++ch)
            drawWaveform (g, layout.waveformRows[static_cast<size_t> (shown + ch)], referenceOverview.columns[static_cast<size_t> (ch)],
                          referenceColour, shown == 1 ? juce::String ("reference") : "reference\n" + names[ch], inputs.noteOnSeconds, seconds);

        // The difference, rendered minus reference, of every channel in one row.
        juce::AudioBuffer<float> other (channels, plotChunkSamples);
        // Each call reads the same stretch from both readers and subtracts in place, so summarise
        // sees the difference as an ordinary source and no full-length copy is held.
        const auto difference = summarise ([&] (juce::AudioBuffer<float>& buffer, juce::int64 start, int count)
                                           {
                                               rendered.read (&buffer, 0, count, start, true, true);
                                               reference->read (&other, 0, count, start, true, true);

                                               for (int ch = 0; ch < channels; ++ch)
                                                   buffer.addFrom (ch, 0, other, ch, 0, count, -1.0f);
                                           },
                                           channels, total, rendered.sampleRate, columns);

        // Widens the first channel's ranges to cover the others, including channels without a
        // waveform row: -0.1 to 0.2 joined with -0.3 to 0.05 gives -0.3 to 0.2.
        auto merged = difference.columns.front();

        for (size_t ch = 1; ch < difference.columns.size(); ++ch)
            for (size_t x = 0; x < merged.size(); ++x)
                merged[x] = merged[x].getUnionWith (difference.columns[ch][x]);

        drawWaveform (g, layout.waveformRows.back(), merged, differenceColour, "difference", {}, seconds);
        rmsCurves.emplace_back (referenceOverview.rmsDb, referenceColour);
    }

    // The waveform rows share one time axis, drawn under whichever row is last.
    drawTimeAxis (g, layout.waveformRows.back(), seconds);
    drawRms (g, layout.rmsArea, rmsCurves, seconds);
    drawTimeAxis (g, layout.rmsArea, seconds);
    // One column per 4 pixels and one row per 2, so the 230 pixel height gives 115 rows that fill
    // the panel exactly.
    drawSpectrogram (g, layout.spectrogramArea,
                     spectrogram (rendered, layout.spectrogramArea.getWidth() / spectrogramColumnWidth,
                                  layout.spectrogramArea.getHeight() / spectrogramRowHeight),
                     rendered.sampleRate);
    drawTimeAxis (g, layout.spectrogramArea, seconds);
    return image;
}

} // namespace quorvella
