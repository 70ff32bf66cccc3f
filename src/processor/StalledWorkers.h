#pragma once

#include <memory>

#include <juce_core/juce_core.h>

namespace zorel
{
// Worker pools whose processor has gone while a job was still held up in a read
// that does not return. Such a job reaches nothing of its processor any more
// (see WorkerLink), but its pool must outlive it: it is kept here, and freed
// once its job has ended.
namespace stalledworkers
{
// Keeps the pool until its jobs have ended; frees pools whose jobs have ended.
void retire (std::unique_ptr<juce::ThreadPool> pool);

// Frees the kept pools whose jobs have ended; returns how many are still held up.
int freeFinished();
} // namespace stalledworkers
} // namespace zorel
