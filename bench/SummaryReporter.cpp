/*
 * Extends the console reporter so that every batch of runs is printed as usual and then kept by
 * name as CPU nanoseconds per iteration. Failed runs only raise a flag. The summary code reads the
 * kept times through cpuNs after all benchmarks have run and prints each comparison with
 * printRatio.
 */
#include "SummaryReporter.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace qv::bench
{
SummaryReporter::SummaryReporter() : ConsoleReporter (isatty (STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
{
}

void SummaryReporter::ReportRuns (const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns (runs);

    for (const auto& run : runs)
    {
        if (run.error_occurred)
        {
            failed = true;
            // A failed run stores no time, so cpuNs later returns NaN for it and its summary line
            // reads "n/a".
            continue;
        }

        const auto isSingleRun = run.run_type == Run::RT_Iteration;
        // The CPU time comes in the run's own time unit; dividing by the unit's multiplier gives
        // seconds. For example, 2.5 in milliseconds becomes 2.5 / 1e3 × 1e9 = 2.5e6 ns.
        const auto isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

        // Repetitions report their single runs before the aggregates, so the
        // median, when there is one, has the last word.
        if (isSingleRun || isMedian)
            nsPerIteration[run.run_name.str()] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier (run.time_unit) * 1.0e9;
    }
}

double SummaryReporter::cpuNs (const std::string& name) const
{
    const auto found = nsPerIteration.find (name);
    // NaN carries through every later division, so a missing time turns a ratio or a share into
    // NaN rather than a number.
    return found != nsPerIteration.end() ? found->second : std::numeric_limits<double>::quiet_NaN();
}

void SummaryReporter::printRatio (const char* label, double value, double reference, double goal)
{
    const auto ratio = value / reference;

    // The ratio is NaN when either time is missing, and then no goal is judged.
    if (std::isnan (ratio))
        std::printf ("    %-28s n/a\n", label);
    else
        std::printf ("    %-28s %6.3fx   (goal <= %.2fx: %s)\n", label, ratio, goal,
                     ratio <= goal ? "met" : "MISSED");
}
} // namespace qv::bench
