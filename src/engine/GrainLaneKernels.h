#pragma once

// The kernels are written for x86-64, whose SSE2 is always there.
#if defined(__x86_64__)
    #define ZOREL_GRAIN_LANES 1
#else
    #define ZOREL_GRAIN_LANES 0
#endif

namespace zorel::engine
{
// One lane of a clear run: a grain's constants and moving part, laid out for the
// kernels, which step every lane one sample per turn.
struct GrainLane
{
    const float* left = nullptr;
    const float* right = nullptr;
    int tableOffset = 0;  // the window table's first entry, from the first table's
    int index = 0;        // the window entry the next sample reads
    double start = 0.0;
    double move = 0.0;
    double low = 0.0;
    double high = 0.0;
    double ageStop = 0.0; // the run stops once the age reaches this
    double planned = 1.0;
    double position = 0.0;
    double age = 0.0;
    float leftAmplitude = 0.0f;
    float rightAmplitude = 0.0f;
    float windowPosition = 0.0f;
};

// Steps the lanes (two or four) together, at most `maxSteps` samples and only
// while every lane stays clear; returns the samples stepped and leaves each
// lane's moving part where it stopped. Lane k's sample j goes to out[2 (width j
// + k)] (left) and the float after it (right), for the lanes whose bit is set in
// `writing`; the others are left alone. `tables` is the first window table.
int runGrainLanesSse2 (GrainLane* lanes, int writing, const float* tables, float* out, int maxSteps) noexcept;
int runGrainLanesAvx2 (GrainLane* lanes, int writing, const float* tables, float* out, int maxSteps) noexcept;

// Adds the first `members` pairs of each of `count` rows of four lanes into the
// sums, lane after lane.
void addGrainLaneRowsAvx2 (const float* rows, int members, float* left, float* right, int count) noexcept;
} // namespace zorel::engine
