#include "BenchProgram.h"

#include <juce_events/juce_events.h>

// JUCE's message manager is needed by editors, parameter attachments and timers;
// the benchmark thread is the message thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    qv::bench::registerBenchmarks();

    qv::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    qv::bench::printSummary (reporter);

    benchmark::Shutdown();
    return reporter.anyFailed() ? 1 : 0;
}
