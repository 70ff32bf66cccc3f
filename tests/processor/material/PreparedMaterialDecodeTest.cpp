/*
 * Checks what decoding makes of audio files, from plain WAVs to streams encoded by external tools.
 * Every test writes its input into a temporary folder, decodes it, stops if the outcome is not the
 * expected null or non-null, and then compares the stereo buffer, the attacks or the overview with
 * values worked out from the input. For lossy forms the order matters: the delay of the stream is
 * found first, and the error and attack checks are then made with that shift. Tests that need an
 * encoder are skipped when none can be run.
 */
#include <gtest/gtest.h>

#include "dsp/ZeroCrossings.h"
#include "processor/material/PreparedMaterialFixtures.h"

namespace zorel
{
namespace
{
using test::ThreeClicks;

float expectedLevel (size_t click)
{
    // Decoding scales the loudest sample to 1, so a click's level is its amplitude over that of
    // click 0, which has to be the loudest. Click 0 itself is therefore expected at exactly 1.
    return ThreeClicks::amplitudes[click] / ThreeClicks::amplitudes[0];
}

// sqrt(sum (a - b)^2 / sum b^2) of decoded against reference, with decoded
// shifted later by offset frames.
double relativeError (const juce::AudioBuffer<float>& decoded, const juce::AudioBuffer<float>& reference, int offset)
{
    double difference = 0.0;
    double energy = 0.0;
    for (int frame = 0; frame < reference.getNumSamples(); ++frame)
    {
        const int shifted = frame + offset;
        // Frames past either end of decoded count as silence, so audio that is missing raises the
        // error instead of being read out of bounds.
        const double a = shifted >= 0 && shifted < decoded.getNumSamples() ? decoded.getSample (0, shifted) : 0.0;
        const double b = reference.getSample (0, frame);
        difference += (a - b) * (a - b);
        energy += b * b;
    }
    // The reference must hold some sound: with no energy the division has no meaningful result.
    // Only channel 0 is measured.
    return std::sqrt (difference / energy);
}

// The delay, up to largest frames, at which decoded best matches the clicks.
int bestOffset (const juce::AudioBuffer<float>& decoded, const juce::AudioBuffer<float>& reference, int largest)
{
    int best = 0;
    double bestError = std::numeric_limits<double>::max();
    // Only the 240 frames from each onset are compared, which keeps trying thousands of delays
    // cheap. There is no bounds check here, so decoded must reach at least largest + 240 frames
    // past the last onset.
    for (int offset = 0; offset <= largest; ++offset)
    {
        double error = 0.0;
        for (const int onset : ThreeClicks::frames)
            for (int frame = onset; frame < onset + 240; ++frame)
            {
                const double d = decoded.getSample (0, frame + offset) - reference.getSample (0, frame);
                error += d * d;
            }
        // The strict comparison keeps the smallest delay when two match equally well.
        if (error < bestError)
        {
            bestError = error;
            best = offset;
        }
    }
    return best;
}

TEST (PreparedMaterialDecode, ThreeClickWavBecomesNormalisedStereoWithItsAttacksAndOverview)
{
    test::TempFolder temp;
    const auto file = temp / "clicks.wav";
    ASSERT_TRUE (test::writeWav (file, ThreeClicks::audio(), ThreeClicks::rate));

    const auto material = test::decodeFile (file);
    ASSERT_NE (material, nullptr);
    const auto& audio = material->asset->buffer;

    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), ThreeClicks::length);
    EXPECT_EQ (material->asset->sampleRate, ThreeClicks::rate);
    // A mono source has to fill both channels with the same bits, so the bytes are compared rather
    // than the values within a tolerance.
    EXPECT_EQ (0, std::memcmp (audio.getReadPointer (0), audio.getReadPointer (1), sizeof (float) * (size_t) ThreeClicks::length));
    EXPECT_NEAR (std::max (audio.getMagnitude (0, 0, ThreeClicks::length), audio.getMagnitude (1, 0, ThreeClicks::length)), 1.0f, 1.0e-6f);
    // The index is rebuilt from the finished buffer, which ties the stored one to the samples the
    // asset really holds. Two empty indexes would also be equal, hence the check that follows.
    EXPECT_EQ (material->asset->zeroCrossings, dsp::buildZeroCrossingIndex (audio, test::neverCancel));
    EXPECT_FALSE (material->asset->zeroCrossings.empty());

    // This has to stop the test on a mismatch, because the loop below indexes the attacks by click
    // number.
    ASSERT_EQ (material->transients.size(), ThreeClicks::frames.size());
    for (size_t i = 0; i < ThreeClicks::frames.size(); ++i)
    {
        SCOPED_TRACE (i);
        // Positions are fractions of the last frame's index, not of the length: frame 0 is 0 and
        // frame length - 1 is exactly 1.
        EXPECT_DOUBLE_EQ (material->transients[i].position, ThreeClicks::frames[i] / (double) (ThreeClicks::length - 1));
        EXPECT_NEAR (material->transients[i].strength, expectedLevel (i), 1.0e-5f);
    }

    ASSERT_EQ (material->overviewMin.size(), (size_t) PreparedMaterial::overviewSize);
    ASSERT_EQ (material->overviewMax.size(), (size_t) PreparedMaterial::overviewSize);
    // Marks the buckets a click may touch; all the others are required to be flat further down.
    std::vector<bool> inClick ((size_t) PreparedMaterial::overviewSize, false);
    for (size_t i = 0; i < ThreeClicks::frames.size(); ++i)
    {
        SCOPED_TRACE (i);
        const int onset = ThreeClicks::frames[i];
        const int first = test::bucketOf (onset, ThreeClicks::length);
        // The bucket holding frame onset + 240 is included, so a click's tail that ends inside a
        // bucket is not mistaken for silence.
        const int last = test::bucketOf (onset + 240, ThreeClicks::length);
        for (int k = first; k <= last; ++k)
            inClick[(size_t) k] = true;

        // The onset is the click's loudest sample; half a 2 kHz cycle later
        // comes its deepest.
        EXPECT_NEAR (material->overviewMax[(size_t) first], expectedLevel (i), 1.0e-5f);
        // At 48 kHz a 2 kHz cycle lasts 24 frames, so its half is 12.
        const int trough = test::bucketOf (onset + 12, ThreeClicks::length);
        EXPECT_NEAR (material->overviewMin[(size_t) trough], audio.getSample (0, onset + 12), 1.0e-6f);
        // The click decays, so its trough is shallower than its peak, but by less than a fifth
        // this early.
        EXPECT_LT (material->overviewMin[(size_t) trough], -0.8f * expectedLevel (i));
    }
    for (size_t k = 0; k < inClick.size(); ++k)
    {
        if (inClick[k])
            continue;
        // Exact zeros are expected, since a gain leaves silent samples at zero. Asserting ends the
        // test at the first bad bucket instead of reporting each one.
        ASSERT_TRUE (material->overviewMin[k] == 0.0f && material->overviewMax[k] == 0.0f) << "bucket " << k;
    }
}

// The same clicks through other encoders: lossless forms decode to the same
// samples; lossy ones to the same shape, and MP3 after the encoder's delay.
TEST (PreparedMaterialDecode, EncodedFormsOfTheClicksDecodeAlike)
{
    struct Case
    {
        const char* name;
        const char* tool;
        juce::StringArray arguments; // "IN" and "OUT" stand for the two files
        bool lossless;
    };
    const Case cases[] = {
        { "clicks.aiff", "sox", { "IN", "-b", "24", "OUT" }, true },
        { "clicks.flac", "sox", { "IN", "OUT" }, true },
        { "clicks.ogg", "sox", { "IN", "OUT" }, false },
        { "clicks.mp3", "lame", { "--quiet", "-b", "192", "IN", "OUT" }, false },
    };

    test::TempFolder temp;
    const auto source = temp / "clicks.wav";
    ASSERT_TRUE (test::writeWav (source, ThreeClicks::audio(), ThreeClicks::rate));
    // The reference goes through the same decoder, so both sides are normalised and stereo and can
    // be compared sample by sample.
    const auto reference = test::decodeFile (source);
    ASSERT_NE (reference, nullptr);
    const auto& expected = reference->asset->buffer;

    // Counts the encoders that ran. A missing tool drops only its own cases, and the test is
    // skipped only if this is still 0 at the end.
    int ran = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp / c.name;
        // The table is const, so the placeholders are replaced in a copy. Both must be present as
        // whole arguments for indexOf to find them.
        auto arguments = c.arguments;
        arguments.set (arguments.indexOf ("IN"), source.getFullPathName());
        arguments.set (arguments.indexOf ("OUT"), file.getFullPathName());
        if (! test::runTool (c.tool, arguments))
            continue;
        ++ran;

        const auto material = test::decodeFile (file);
        ASSERT_NE (material, nullptr);
        const auto& audio = material->asset->buffer;
        ASSERT_EQ (audio.getNumChannels(), 2);
        EXPECT_EQ (material->asset->sampleRate, ThreeClicks::rate);

        int delay = 0;
        if (juce::String (c.name).endsWith (".mp3"))
        {
            // The reader gives whole MPEG frames of 1,152 samples, starting with
            // the 576 samples the encoder adds and the 529 the decoder needs.
            delay = bestOffset (audio, expected, 2304);
            EXPECT_NEAR (delay, 576 + 529, 2);
            EXPECT_EQ (audio.getNumSamples() % 1152, 0);
            // With 96,000 source frames and a delay of 1,105, at least 97,105 are needed. The next
            // whole MPEG frame ends at 85 * 1,152 = 97,920, and the limit below leaves room for
            // one frame more.
            EXPECT_GE (audio.getNumSamples(), ThreeClicks::length + delay);
            EXPECT_LT (audio.getNumSamples(), ThreeClicks::length + delay + 2 * 1152);
        }
        else
        {
            EXPECT_EQ (audio.getNumSamples(), ThreeClicks::length);
        }

        if (c.lossless)
        {
            float largest = 0.0f;
            for (int channel = 0; channel < 2; ++channel)
                for (int frame = 0; frame < ThreeClicks::length; ++frame)
                    largest = std::max (largest, std::abs (audio.getSample (channel, frame) - expected.getSample (channel, frame)));
            EXPECT_LT (largest, 1.0e-6f);
        }
        else
        {
            // The remaining difference must stay below 30% of the reference's RMS level, which is
            // 9% of its energy.
            EXPECT_LT (relativeError (audio, expected, delay), 0.3);
        }

        // Lossy codecs smear the attack by a few frames, never by a whole window.
        ASSERT_EQ (material->transients.size(), ThreeClicks::frames.size());
        // Lossless forms must put each attack on the exact frame. Lossy ones get 96 frames, which
        // is 2 ms at 48 kHz.
        for (size_t i = 0; i < ThreeClicks::frames.size(); ++i)
            EXPECT_NEAR (test::frameOf (*material, material->transients[i]), ThreeClicks::frames[i] + delay,
                         c.lossless ? 0 : 96);
    }
    if (ran == 0)
        GTEST_SKIP() << "neither sox nor lame is installed";
}

// Every MPEG version, fixed and variable rate, with and without the frame that
// declares the length, loads whole: as many frames as the encoder wrote, at
// the rate it wrote them, with the clicks where they were.
TEST (PreparedMaterialDecode, MpegStreamsOfEveryVersionAndRateLoadWhole)
{
    struct Case
    {
        const char* name;
        juce::StringArray options;
        double rate;
        // MPEG-1 layer III frames hold 1,152 samples per channel; those of MPEG-2 and 2.5 hold
        // 576.
        int samplesPerFrame;
    };
    const Case cases[] = {
        { "cbr.mp3", { "-b", "192" }, 48000.0, 1152 },
        { "stereo.mp3", { "-m", "s", "-b", "256" }, 48000.0, 1152 },
        { "vbr.mp3", { "-V", "2" }, 48000.0, 1152 },
        { "vbr-untagged.mp3", { "-V", "2", "-t" }, 48000.0, 1152 },
        { "tagged.mp3", { "--tt", "Clicks", "--ta", "Zorel", "--add-id3v2" }, 48000.0, 1152 },
        { "mpeg2.mp3", { "--resample", "24" }, 24000.0, 576 },
        { "mpeg2-vbr-untagged.mp3", { "--resample", "22.05", "-V", "4", "-t" }, 22050.0, 576 },
        { "mpeg2-mono16k.mp3", { "--resample", "16", "-b", "32" }, 16000.0, 576 },
        { "mpeg25.mp3", { "--resample", "12" }, 12000.0, 576 },
        { "mpeg25-vbr-untagged.mp3", { "--resample", "11.025", "-V", "6", "-t" }, 11025.0, 576 },
    };

    test::TempFolder temp;
    const auto mono = temp / "clicks.wav";
    ASSERT_TRUE (test::writeWav (mono, ThreeClicks::audio(), ThreeClicks::rate));
    // Both channels carry the same clicks, so the stereo case can be held to the same expectations
    // as the mono ones.
    juce::AudioBuffer<float> both (2, ThreeClicks::length);
    both.copyFrom (0, 0, ThreeClicks::audio(), 0, 0, ThreeClicks::length);
    both.copyFrom (1, 0, ThreeClicks::audio(), 0, 0, ThreeClicks::length);
    const auto stereo = temp / "clicks-stereo.wav";
    ASSERT_TRUE (test::writeWav (stereo, both, ThreeClicks::rate));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp / c.name;
        auto arguments = c.options;
        arguments.insert (0, "--quiet");
        // contains matches whole arguments, so only the row with "-m", "s" gets the stereo source.
        arguments.add (c.options.contains ("s") ? stereo.getFullPathName() : mono.getFullPathName());
        arguments.add (file.getFullPathName());
        // Every case needs the same tool, so the first failure to run it skips the whole test.
        if (! test::runTool ("lame", arguments))
            GTEST_SKIP() << "lame is not installed";

        const auto material = test::decodeFile (file);
        ASSERT_NE (material, nullptr);
        const auto& audio = material->asset->buffer;
        EXPECT_EQ (material->asset->sampleRate, c.rate);

        // The encoder adds its delay of 576 samples and pads to a whole frame;
        // nothing of the two seconds is missing and no frame is made up.
        const int held = (int) std::lround (2.0 * c.rate);
        EXPECT_EQ (audio.getNumSamples() % c.samplesPerFrame, 0) << audio.getNumSamples();
        // At 24 kHz, for example, held is 48,000, so the count must lie from 48,576 to 50,304 in
        // steps of 576: 85, 86 or 87 MPEG frames.
        EXPECT_GE (audio.getNumSamples(), held + 576);
        EXPECT_LE (audio.getNumSamples(), held + 576 + 3 * c.samplesPerFrame);

        ASSERT_EQ (material->transients.size(), ThreeClicks::frames.size());
        const double scale = c.rate / ThreeClicks::rate;
        // Distances from the first click are compared, so the codec's delay cancels out and need
        // not be known. At 24 kHz the scale is 0.5 and the tolerance is 48 + 8 = 56 frames.
        for (size_t i = 1; i < ThreeClicks::frames.size(); ++i)
            EXPECT_NEAR (test::frameOf (*material, material->transients[i]) - test::frameOf (*material, material->transients[0]),
                         (ThreeClicks::frames[i] - ThreeClicks::frames[0]) * scale, 0.002 * c.rate + 8.0)
                << "click " << i;
    }
}

TEST (PreparedMaterialDecode, ShortAndSilentFilesDecodeToWhatTheyHold)
{
    test::TempFolder temp;

    // One frame: normalised to 1, its only attack at position 0, and every
    // overview bucket showing that frame.
    auto single = test::silence (1, 1);
    // The peak is 0.25, so the gain is 4 and the sample becomes exactly -1: normalising goes by
    // magnitude and keeps the sign.
    single.setSample (0, 0, -0.25f);
    ASSERT_TRUE (test::writeWav (temp / "one.wav", single, 44100.0, 32, true));
    const auto one = test::decodeFile (temp / "one.wav");
    ASSERT_NE (one, nullptr);
    ASSERT_EQ (one->asset->buffer.getNumSamples(), 1);
    EXPECT_EQ (one->asset->buffer.getSample (0, 0), -1.0f);
    EXPECT_EQ (one->asset->buffer.getSample (1, 0), -1.0f);
    ASSERT_EQ (one->transients.size(), 1u);
    // With one frame, length - 1 is zero and cannot serve as a divisor, so this pins the position
    // to 0.
    EXPECT_EQ (one->transients[0].position, 0.0);
    EXPECT_TRUE (std::all_of (one->overviewMin.begin(), one->overviewMin.end(), [] (float v) { return v == -1.0f; }));
    EXPECT_TRUE (std::all_of (one->overviewMax.begin(), one->overviewMax.end(), [] (float v) { return v == -1.0f; }));

    // Silence stays silent: no gain, no attacks, a flat overview.
    ASSERT_TRUE (test::writeWav (temp / "quiet.wav", test::silence (2, 48000), 48000.0));
    const auto quiet = test::decodeFile (temp / "quiet.wav");
    ASSERT_NE (quiet, nullptr);
    // The peak is zero here, so a gain of 1 / peak would have no finite value; the samples must
    // come through unchanged.
    EXPECT_EQ (quiet->asset->buffer.getMagnitude (0, 48000), 0.0f);
    EXPECT_TRUE (quiet->transients.empty());
    EXPECT_TRUE (std::all_of (quiet->overviewMin.begin(), quiet->overviewMin.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (quiet->overviewMax.begin(), quiet->overviewMax.end(), [] (float v) { return v == 0.0f; }));
}

TEST (PreparedMaterialDecode, ManyChannelsGiveTheFirstTwoNormalisedByTheirOwnPeak)
{
    test::TempFolder temp;
    juce::AudioBuffer<float> six (6, 4800);
    // Channels 0 and 1 peak near 0.2 and 0.4 and the rest near 0.9. If the dropped channels
    // counted towards the peak, the gain would be about 1.1 instead of 2.5. Each channel has its
    // own frequency, so a swapped or mixed one would show.
    for (int channel = 0; channel < 6; ++channel)
        for (int frame = 0; frame < 4800; ++frame)
            six.setSample (channel, frame, (channel < 2 ? 0.2f * (float) (channel + 1) : 0.9f)
                                               * (float) std::sin (frame * 0.05 * (channel + 1)));
    ASSERT_TRUE (test::writeWav (temp / "six.wav", six, 48000.0, 32, true));

    const auto material = test::decodeFile (temp / "six.wav");
    ASSERT_NE (material, nullptr);
    const auto& audio = material->asset->buffer;
    ASSERT_EQ (audio.getNumChannels(), 2);
    // Channel 1 is the louder of the two that are kept. Its peak sets one gain for both, which
    // preserves their balance.
    const float gain = 1.0f / six.getMagnitude (1, 0, 4800);
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < 4800; frame += 7)
            ASSERT_NEAR (audio.getSample (channel, frame), six.getSample (channel, frame) * gain, 1.0e-6f)
                << "channel " << channel << " frame " << frame;
}

TEST (PreparedMaterialDecode, PeakTooSmallForAFloatGainStillNormalises)
{
    test::TempFolder temp;
    auto faint = test::silence (1, 1000);
    // The reciprocal is 1e39, while a float ends near 3.4e38. The sample itself is subnormal, so
    // flushing such values to zero would turn the file into silence.
    faint.setSample (0, 10, 1.0e-39f);  // 1 / peak overflows single precision
    faint.setSample (0, 20, -5.0e-40f);
    ASSERT_TRUE (test::writeWav (temp / "faint.wav", faint, 48000.0, 32, true));

    const auto material = test::decodeFile (temp / "faint.wav");
    ASSERT_NE (material, nullptr);
    EXPECT_FLOAT_EQ (material->asset->buffer.getSample (0, 10), 1.0f);
    // -5.0e-40 / 1.0e-39 is -0.5. Reading channel 1 here and channel 0 above covers both copies of
    // the mono source.
    EXPECT_NEAR (material->asset->buffer.getSample (1, 20), -0.5f, 1.0e-6f);
}

TEST (PreparedMaterialDecode, SamplesThatAreNotFiniteGiveNothingAndNoMessage)
{
    // A NaN compares false with everything, while an infinity wins any peak search, so each kind
    // is tried on its own, and infinity with both signs.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        test::TempFolder temp;
        auto audio = test::silence (2, 70000);
        audio.setSample (1, 66000, bad); // in the second block of the second channel
        ASSERT_TRUE (test::writeWav (temp / "bad.wav", audio, 48000.0, 32, true));

        juce::String error;
        // The predicate never cancels, so the null result can only come from the samples. Calling
        // decode directly gives access to the message, which must stay empty.
        EXPECT_EQ (PreparedMaterial::decode (temp / "bad.wav", error, test::neverCancel), nullptr);
        EXPECT_TRUE (error.isEmpty()) << error;
    }
}
} // namespace
} // namespace zorel
