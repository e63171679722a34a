/*
 * Checks that a pitch estimate lands within 2 cents of a known fundamental, and that it names no
 * pitch where there is none. Each case holds a formula of time; signal samples one second of it at
 * the case's rate, estimatePitch reads the samples, and the result carries either a pitch or a
 * reason for having none.
 */
#include "analysis/PitchEstimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace quorvella
{

namespace
{
    constexpr double twoPi = 6.283185307179586;

    std::vector<float> signal (double rate, double seconds, const std::function<double (double)>& at)
    {
        std::vector<float> samples (static_cast<size_t> (rate * seconds));

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float> (at (static_cast<double> (i) / rate));

        return samples;
    }

    // A reading of 440.51 Hz against 440 is 2 cents sharp, the edge of what the test allows. Both
    // arguments must be above zero for the logarithm.
    double cents (double hz, double expected)  { return 1200.0 * std::log2 (hz / expected); }
}

// Rich, chorded and wobbling sounds read at their fundamental, whatever the rate; noise and
// silence have none.
TEST (PitchEstimate, FundamentalsOfRichSoundsAndNoneForNoise)
{
    // The seed is fixed so that the noise repeats from run to run; the white noise case holds both
    // objects by reference and draws one value per sample.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);

    const auto saw = [] (double hz) { return [hz] (double t) { return 0.5 * (2.0 * std::fmod (t * hz, 1.0) - 1.0); }; };

    struct Case
    {
        const char* sound;
        double rate;
        std::function<double (double)> at;
        double expectedHz;      // 0: no pitch
    };

    // The chord's 440 and 293.33 Hz are the third and second harmonics of 146.67 Hz, so that is
    // the pitch expected, although no partial sounds there.
    const Case cases[] = {
        { "sine A4", 48000.0, [] (double t) { return 0.5 * std::sin (twoPi * 440.0 * t); }, 440.0 },
        { "sine A4", 192000.0, [] (double t) { return 0.5 * std::sin (twoPi * 440.0 * t); }, 440.0 },
        { "sine A4", 44100.0, [] (double t) { return 0.5 * std::sin (twoPi * 440.0 * t); }, 440.0 },
        { "saw A2", 48000.0, saw (110.0), 110.0 },
        { "A4 and the D a fifth below", 48000.0,
          [] (double t) { return 0.3 * std::sin (twoPi * 440.0 * t) + 0.3 * std::sin (twoPi * 440.0 * 2.0 / 3.0 * t); }, 440.0 / 3.0 },
        { "A4 with vibrato of 30 cents at 6 Hz", 96000.0,
          [] (double t)
          {
              // Differentiating the phase gives a frequency of 440 * (1 + depth * sin (rate * t)):
              // depth is 0.0173, so the tone swings about 7.6 Hz each way and averages 440 over
              // its six whole wobbles.
              const auto depth = 30.0 * std::log (2.0) / 1200.0, rate = twoPi * 6.0;
              return 0.5 * std::sin (twoPi * 440.0 * (t + depth * (1.0 - std::cos (rate * t)) / rate));
          }, 440.0 },
        // A piano's note: partials stretched by the strings' stiffness, three strings a cent and a
        // half apart beating against each other: its fundamental partial tells its pitch.
        { "a piano-like G3", 48000.0,
          [] (double t)
          {
              double x = 0.0;

              for (int n = 1; n <= 8; ++n)
                  for (const auto cents : { -1.5, 0.0, 1.5 })
                      x += 0.1 / n * std::sin (twoPi * n * 196.0 * std::sqrt (1.0 + 0.0004 * n * n) * std::exp2 (cents / 1200.0) * t + n);

              return x;
          }, 196.0 * std::sqrt (1.0004) },
        { "a glide over an octave", 48000.0, [] (double t) { return 0.5 * std::sin (twoPi * 220.0 * std::pow (2.0, t) * t); }, 0.0 },
        { "white noise", 48000.0, [&] (double) { return noise (random); }, 0.0 },
        { "silence", 48000.0, [] (double) { return 0.0; }, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.sound) + " at " + std::to_string (static_cast<int> (c.rate)) + " Hz");
        const auto samples = signal (c.rate, 1.0, c.at);
        const auto reading = estimatePitch (samples.data(), static_cast<int> (samples.size()), c.rate);

        if (c.expectedHz == 0.0)
        {
            // The streamed value is evaluated only when the check fails, which is when a pitch
            // exists to read.
            EXPECT_FALSE (reading.pitch.has_value()) << reading.pitch->hz;
            continue;
        }

        ASSERT_TRUE (reading.pitch.has_value()) << reading.noPitchReason;
        EXPECT_NEAR (cents (reading.pitch->hz, c.expectedHz), 0.0, 2.0) << reading.pitch->hz;
    }

    const std::vector<float> tooShort (100, 0.25f);
    EXPECT_STREQ (estimatePitch (tooShort.data(), 100, 48000.0).noPitchReason, "too short to measure a pitch");
}

} // namespace quorvella
