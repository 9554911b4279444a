// The audio thread's cost: processBlock with stereo 512-sample blocks at
// 48000 Hz, beside libebur128 on the same samples and beside the bare
// K-weighting loop that any BS.1770 meter must run.

#include "BenchProgram.h"
#include "TestSignal.h"

#include "processor/Processor.h"

#include <ebur128.h>

#include <cstdio>
#include <memory>

namespace qv::bench
{
namespace
{
constexpr int blockSize = 512;
constexpr int numBlocks = 375; // four seconds of audio, cycled
constexpr double sampleRate = 48000.0;

const TestSignal& signal()
{
    static const TestSignal programme (blockSize * numBlocks);
    return programme;
}

/** The programme cut into host blocks that refer to it, as a host hands them over. */
struct HostBlocks
{
    HostBlocks()
    {
        auto* left = const_cast<float*> (signal().left.data());
        auto* right = const_cast<float*> (signal().right.data());

        for (int b = 0; b < numBlocks; ++b)
        {
            float* channels[] = { left + b * blockSize, right + b * blockSize };
            blocks.emplace_back (channels, 2, blockSize);
        }
    }

    std::vector<juce::AudioBuffer<float>> blocks;
};

void processBlock (benchmark::State& state, bool drained)
{
    HostBlocks host;
    juce::MidiBuffer midi;
    Processor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    // With no reader the queue is full after 128 blocks and takes nothing more.
    if (!drained)
        for (int b = 0; b < 130; ++b)
            processor.processBlock (host.blocks[(size_t) b % numBlocks], midi);

    size_t b = 0;

    for (auto _ : state)
    {
        processor.processBlock (host.blocks[b], midi);

        // The reader's side at its cheapest: it lets the queue go without copying.
        if (drained)
            processor.fifo.finishedRead (processor.fifo.getNumReady());

        b = (b + 1) % numBlocks;
    }

    benchmark::DoNotOptimize (processor.loudness.momentary.load());
}

/** libebur128 in the modes that give momentary, short-term and integrated
    loudness from a histogram. It takes interleaved frames, its own layout, made
    beforehand from the same programme. With readings, it is also asked for the
    momentary and short-term values once every 100 ms, as often as the
    processor's meter renews them. */
void ebur128 (benchmark::State& state, bool withReadings)
{
    std::vector<float> interleaved;

    for (size_t i = 0; i < signal().left.size(); ++i)
    {
        interleaved.push_back (signal().left[i]);
        interleaved.push_back (signal().right[i]);
    }

    const auto mode = EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM;
    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> meter (
        ebur128_init (2, (unsigned long) sampleRate, mode), [] (ebur128_state* s) { ebur128_destroy (&s); });

    size_t b = 0;
    int framesSinceReading = 0;
    double momentary = 0.0, shortTerm = 0.0;

    for (auto _ : state)
    {
        ebur128_add_frames_float (meter.get(), interleaved.data() + 2 * blockSize * b, blockSize);
        framesSinceReading += blockSize;

        if (withReadings && framesSinceReading >= 4800)
        {
            framesSinceReading -= 4800;
            ebur128_loudness_momentary (meter.get(), &momentary);
            ebur128_loudness_shortterm (meter.get(), &shortTerm);
        }

        b = (b + 1) % numBlocks;
    }

    benchmark::DoNotOptimize (momentary + shortTerm);
}

/** The floor: the two K-weighting stages per channel in double, with the
    processor's own filter stage and coefficients, and nothing else. */
void kWeightingFloor (benchmark::State& state)
{
    Processor::Loudness prepared;
    prepared.prepare (sampleRate);
    Processor::Loudness::Biquad shelf[] = { prepared.shelf[0], prepared.shelf[1] };
    Processor::Loudness::Biquad highPass[] = { prepared.highPass[0], prepared.highPass[1] };

    size_t b = 0;

    for (auto _ : state)
    {
        const auto* left = signal().left.data() + blockSize * b;
        const auto* right = signal().right.data() + blockSize * b;

        for (int i = 0; i < blockSize; ++i)
        {
            highPass[0].process (shelf[0].process ((double) left[i]));
            highPass[1].process (shelf[1].process ((double) right[i]));
        }

        benchmark::DoNotOptimize (highPass);
        b = (b + 1) % numBlocks;
    }
}

const char* const drainedName = "processBlock/queue_drained";
const char* const fullName = "processBlock/queue_full";
const char* const ebur128Name = "libebur128/MSI_histogram";
const char* const ebur128ReadingsName = "libebur128/MSI_histogram_readings_100ms";
const char* const floorName = "k_weighting_floor";
} // namespace

void registerBenchmarks()
{
    benchmark::RegisterBenchmark (drainedName, processBlock, true);
    benchmark::RegisterBenchmark (fullName, processBlock, false);
    benchmark::RegisterBenchmark (ebur128Name, ebur128, false);
    benchmark::RegisterBenchmark (ebur128ReadingsName, ebur128, true);
    benchmark::RegisterBenchmark (floorName, kWeightingFloor);
}

void printSummary (const SummaryReporter& reporter)
{
    const auto perFrame = [&reporter] (const char* name) { return reporter.cpuNs (name) / blockSize; };
    const auto reference = perFrame (ebur128Name);
    const auto floor = perFrame (floorName);

    std::printf ("\nAudio thread: stereo, 48000 Hz, %d-sample blocks, CPU ns per stereo frame\n", blockSize);
    std::printf ("  %-44s %8.2f\n", "libebur128 (M+S+I, histogram)", reference);
    std::printf ("  %-44s %8.2f\n", "libebur128, with M and S read every 100 ms",
                 perFrame (ebur128ReadingsName));
    std::printf ("  %-44s %8.2f\n", "K-weighting floor (2 biquads x 2 channels)", floor);

    for (const auto* name : { drainedName, fullName })
    {
        std::printf ("  %-44s %8.2f\n", name, perFrame (name));
        SummaryReporter::printRatio ("vs libebur128", perFrame (name), reference, 0.5);
        SummaryReporter::printRatio ("vs K-weighting floor", perFrame (name), floor, 1.3);
    }
}
} // namespace qv::bench
