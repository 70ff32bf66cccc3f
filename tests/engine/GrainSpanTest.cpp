#include <gtest/gtest.h>

#include <functional>

#include "EngineDriver.h"

// The engine runs its grains through spans of samples in which nothing launches
// and nothing ends; rendered one sample per call, every span is a single sample.
// Both must give the same sound in every scheduler mode and play style.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulatorType;

struct Case
{
    const char* name;
    std::function<void (EngineDriver&)> setUp;
};

void playStyle (EngineDriver& d, int style, float start, float end)
{
    for (int layer = 0; layer < 2; ++layer)
    {
        d.parameters.playStyle[(size_t) layer] = style;
        d.parameters.rangeStart[(size_t) layer] = start;
        d.parameters.rangeEnd[(size_t) layer] = end;
    }
}

const Case cases[] = {
    { "clock", [] (EngineDriver&) {} },
    { "cloud, dense", [] (EngineDriver& d) { d.parameters.schedulerMode = 1; d.parameters.density = 0.95f; } },
    { "chain, overlapping", [] (EngineDriver& d) { d.parameters.schedulerMode = 2; d.parameters.density = 0.8f; } },
    { "chain, with gaps", [] (EngineDriver& d) { d.parameters.schedulerMode = 2; d.parameters.density = 0.3f; d.parameters.character = 0.9f; } },
    { "weave", [] (EngineDriver& d) { d.parameters.schedulerMode = 3; d.parameters.density = 0.7f; d.parameters.character = 0.8f; } },
    { "single", [] (EngineDriver& d) { d.parameters.schedulerSingle = true; } },
    { "one shot, short bounds, fades",
      [] (EngineDriver& d)
      {
          playStyle (d, 0, 0.3f, 0.31f);
          d.parameters.layers[0].fadeIn = 0.4f;
          d.parameters.layers[0].fadeOut = 0.5f;
      } },
    { "one shot, backward, pitched up",
      [] (EngineDriver& d)
      {
          playStyle (d, 0, 0.2f, 0.24f);
          d.parameters.layers[0].direction = 1.0f;
          d.parameters.tune.fill (11.0f);
      } },
    { "tiny wrap loop", [] (EngineDriver& d) { playStyle (d, 1, 0.5f, 0.5003f); } },
    { "ping-pong loop, pitched down", [] (EngineDriver& d) { playStyle (d, 2, 0.1f, 0.102f); d.parameters.tune.fill (-7.0f); } },
    { "shared fragment length", [] (EngineDriver& d) { d.parameters.fragmentUnified = true; d.parameters.zoruveziFragment = 0.25f; } },
    { "evolving pitch, one shot",
      [] (EngineDriver& d)
      {
          playStyle (d, 0, 0.0f, 0.2f);
          auto& m = d.slot (0, ModulatorType::random);
          m.config.evolution.enabled = true;
          EngineDriver::route (m, 16, -1.0f, 1.0f);
      } },
    { "scheduler moved by a source",
      [] (EngineDriver& d)
      {
          auto& m = d.slot (1, ModulatorType::shape);
          EngineDriver::route (m, 68, -1.0f, 1.0f);
      } },
};

TEST (GrainSpan, SpansSoundAsSampleBySample)
{
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> renders[2];
        for (int bySample = 0; bySample < 2; ++bySample)
        {
            EngineDriver d (44100.0, 3);
            d.stage (0, sineAsset (330.0));
            d.stage (1, makeAsset (2, 44100, [] (int ch, int k) { return (float) std::sin (0.37 * k * (ch + 1)) * 0.5f; }));
            d.sampleBySample = bySample == 1;
            c.setUp (d);
            std::vector<MidiEvent> events;
            for (int k = 0; k < 5; ++k)
                events.push_back ({ 61 * k, MidiEvent::on, 1 + k, 50 + 4 * k });
            events.push_back ({ 9000, MidiEvent::off, 1, 50 });
            events.push_back ({ 11000, MidiEvent::allSoundOff, 2 });
            renders[bySample] = d.play (16384, events, { 512, 77, 1, 300 });
        }
        EXPECT_GT (peak (renders[0], 0, 16384), 0.01f) << c.name;
        EXPECT_EQ (largestDifference (renders[0], renders[1], 0, 16384), 0.0f) << c.name;
    }
}
} // namespace
