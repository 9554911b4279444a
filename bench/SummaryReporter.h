#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace qv::bench
{
/** The console reporter of every benchmark program, which also keeps the CPU time
    per iteration of each benchmark, so that the program can print its summary
    table with the ratios to its references once all have run.

    With repetitions the median is kept; a benchmark that failed or did not run
    (filtered out) has no time.
*/
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override;

    /** CPU nanoseconds per iteration of the named benchmark, or NaN without a time. */
    double cpuNs (const std::string& name) const;

    /** Prints one summary line: the label, a value, and its ratio to each reference
        with the goal, or "n/a" where a time is missing. */
    static void printRatio (const char* label, double value, double reference, double goal);

private:
    std::map<std::string, double> nsPerIteration;
};
} // namespace qv::bench
