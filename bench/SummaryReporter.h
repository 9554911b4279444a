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
    (filtered out) has no time, and a failure makes the program's exit status 1.
*/
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    /** In colour on a terminal, plain into a file or a pipe. */
    SummaryReporter();

    void ReportRuns (const std::vector<Run>& runs) override;

    /** CPU nanoseconds per iteration of the named benchmark, or NaN without a time. */
    double cpuNs (const std::string& name) const;

    /** True when a benchmark reported an error. */
    bool anyFailed() const noexcept { return failed; }

    /** Prints one summary line: the label, the ratio of value to reference and
        whether it meets the goal, or "n/a" where a time is missing. */
    static void printRatio (const char* label, double value, double reference, double goal);

private:
    std::map<std::string, double> nsPerIteration;
    bool failed = false;
};
} // namespace qv::bench
