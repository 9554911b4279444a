#pragma once

#include "SummaryReporter.h"

namespace qv::bench
{
/** Each benchmark program defines these two: the shared main registers the
    program's benchmarks, runs them and then has it print its summary. */
void registerBenchmarks();
void printSummary (const SummaryReporter& reporter);
} // namespace qv::bench
