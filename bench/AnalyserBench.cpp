// The analyser frame's cost: qv::Analyser::process at every FFT size, point
// count, mode and smoothing, beside two single-precision FFTW real transforms
// of the same size (a measured plan), the least that a frame of two channels
// must do. The two transforms of juce::dsp::FFT, the engine the analyser uses,
// are measured too, to show how much of the frame they take, and once more on
// a measured plan, to show what JUCE's estimated FFTW plan costs the frame.

#include "BenchProgram.h"
#include "TestSignal.h"

#include "analysis/Analyser.h"

#include <fftw3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace qv::bench
{
namespace
{
constexpr int orders[] = { 11, 12, 13, 14, 15 };
constexpr int pointCounts[] = { 260, 380, 880 };
constexpr const char* modeNames[] = { "stereo", "mid_side", "left_right" };

struct Smoothing
{
    const char* name;
    float octaves;
};

constexpr Smoothing smoothings[] = { { "off", 0.0f }, { "third_octave", 1.0f / 3.0f } };

constexpr float tickSeconds = 1.0f / 30.0f;

std::string analyserName (int order, int points, int mode, const Smoothing& smoothing)
{
    return "analyser/" + std::to_string (1 << order) + "/" + std::to_string (points) + "/" + modeNames[mode] +
           "/" + smoothing.name;
}

std::string fftwName (int order)
{
    return "fftw_2x_r2c_measured/" + std::to_string (1 << order);
}

std::string juceFftName (int order, bool measuredPlan)
{
    return std::string (measuredPlan ? "juce_fft_2x_real_forward_measured_plan/"
                                     : "juce_fft_2x_real_forward/") +
           std::to_string (1 << order);
}

const std::string measuredFrameName = "analyser_measured_plan/32768/880/left_right/off";

/** Runs build (which builds a juce::dsp::FFT of the order) with FFTW wisdom of a
    measured plan for the problem that JUCE's FFTW engine plans: a real forward
    transform in place, without alignment. JUCE asks FFTW for an estimated plan,
    which takes this wisdom where it exists. The wisdom is dropped afterwards, so
    every other engine in the program keeps the plan JUCE gets on its own. The
    planning time goes into the counter "plan_ms". */
template <typename Build>
void withMeasuredPlan (benchmark::State& state, int order, Build&& build)
{
    const auto n = 1 << order;
    auto* scratch = fftwf_alloc_real (2 * (size_t) n + 2);
    const auto start = std::chrono::steady_clock::now();
    auto* plan = fftwf_plan_dft_r2c_1d (n, scratch, reinterpret_cast<fftwf_complex*> (scratch),
                                        FFTW_MEASURE | FFTW_UNALIGNED);
    state.counters["plan_ms"] =
        std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    fftwf_destroy_plan (plan);
    fftwf_free (scratch);

    build();
    fftwf_forget_wisdom();
}

/** The analyser's rings filled with the programme, as after a second of audio. */
void fill (Analyser& analyser)
{
    const TestSignal programme (Analyser::ringSize);
    analyser.write (programme.left.data(), programme.right.data(), Analyser::ringSize);
}

void analyserFrame (benchmark::State& state, int order, int points, int mode, float smoothingOctaves,
                    bool measuredPlan)
{
    Analyser analyser;
    fill (analyser);

    Processor::Settings settings;
    settings.mode = mode;
    settings.fftOrder = order;
    settings.smoothingOctaves = smoothingOctaves;

    // The first frame builds the engine and sizes the buffers; the rest reuse them.
    const auto firstFrame = [&] { analyser.process (settings, points, tickSeconds); };

    if (measuredPlan)
        withMeasuredPlan (state, order, firstFrame);
    else
        firstFrame();

    for (auto _ : state)
        analyser.process (settings, points, tickSeconds);

    benchmark::DoNotOptimize (analyser.curves[0].levelDb.data());
}

void fftwTransforms (benchmark::State& state, int order)
{
    const auto n = 1 << order;
    const TestSignal programme (n);
    float* inputs[2];
    fftwf_complex* outputs[2];

    for (int c = 0; c < 2; ++c)
    {
        inputs[c] = fftwf_alloc_real ((size_t) n);
        outputs[c] = fftwf_alloc_complex ((size_t) n / 2 + 1);
    }

    // Measuring overwrites the arrays, so the input goes in afterwards. The
    // analyser's engine loads the same FFTW library, so the wisdom gathered here
    // is dropped: its own plans must not profit from this measuring.
    auto* plan = fftwf_plan_dft_r2c_1d (n, inputs[0], outputs[0], FFTW_MEASURE);
    fftwf_forget_wisdom();

    for (int c = 0; c < 2; ++c)
    {
        const auto& samples = c == 0 ? programme.left : programme.right;
        std::copy (samples.begin(), samples.begin() + n, inputs[c]);
    }

    for (auto _ : state)
    {
        fftwf_execute_dft_r2c (plan, inputs[0], outputs[0]);
        fftwf_execute_dft_r2c (plan, inputs[1], outputs[1]);
        benchmark::DoNotOptimize (outputs[1][0][0]);
    }

    fftwf_destroy_plan (plan);

    for (int c = 0; c < 2; ++c)
    {
        fftwf_free (inputs[c]);
        fftwf_free (outputs[c]);
    }
}

/** The transforms as the analyser runs them: each channel's N samples copied into
    the 2N-float work buffer, then transformed in place. (A transform takes the same
    time whatever the values, so the reference inputs are not windowed.) */
void juceTransforms (benchmark::State& state, int order, bool measuredPlan)
{
    const auto n = 1 << order;
    const TestSignal programme (n);
    std::unique_ptr<juce::dsp::FFT> fft;
    const auto build = [&] { fft = std::make_unique<juce::dsp::FFT> (order); };

    if (measuredPlan)
        withMeasuredPlan (state, order, build);
    else
        build();

    const std::vector<float>* channels[] = { &programme.left, &programme.right };
    std::vector<float> work (2 * (size_t) n);

    for (auto _ : state)
    {
        for (const auto* signal : channels)
        {
            std::copy (signal->begin(), signal->end(), work.begin());
            fft->performRealOnlyForwardTransform (work.data(), true);
            benchmark::DoNotOptimize (work.data());
        }
    }
}
} // namespace

void registerBenchmarks()
{
    for (const auto order : orders)
    {
        benchmark::RegisterBenchmark (fftwName (order).c_str(), fftwTransforms, order)
            ->Unit (benchmark::kMicrosecond);
        for (const bool measuredPlan : { false, true })
            benchmark::RegisterBenchmark (juceFftName (order, measuredPlan).c_str(), juceTransforms, order,
                                          measuredPlan)
                ->Unit (benchmark::kMicrosecond);

        for (const auto points : pointCounts)
            for (int mode = 0; mode < 3; ++mode)
                for (const auto& smoothing : smoothings)
                    benchmark::RegisterBenchmark (analyserName (order, points, mode, smoothing).c_str(),
                                                  analyserFrame, order, points, mode, smoothing.octaves,
                                                  false)
                        ->Unit (benchmark::kMicrosecond);
    }

    benchmark::RegisterBenchmark (measuredFrameName.c_str(), analyserFrame, 15, 880, 2, 0.0f, true)
        ->Unit (benchmark::kMicrosecond);
}

void printSummary (const SummaryReporter& reporter)
{
    const auto us = [&reporter] (const std::string& name) { return reporter.cpuNs (name) / 1000.0; };

    std::printf (
        "\nAnalyser frame: CPU us per frame, and the ratio to two FFTW r2c transforms (measured plan)\n");

    for (const auto order : orders)
    {
        const auto reference = us (fftwName (order));
        const auto juceFft = us (juceFftName (order, false));
        const auto juceFftMeasured = us (juceFftName (order, true));
        std::printf (
            "\n  N = %d: two FFTW transforms %.1f us; two juce::dsp::FFT transforms %.1f us (%.2fx), "
            "on a measured plan %.1f us (%.2fx)\n",
            1 << order, reference, juceFft, juceFft / reference, juceFftMeasured,
            juceFftMeasured / reference);
        std::printf ("    %-6s %-12s %14s %14s\n", "points", "mode", "smoothing off", "1/3 octave");

        for (const auto points : pointCounts)
            for (int mode = 0; mode < 3; ++mode)
            {
                std::printf ("    %-6d %-12s", points, modeNames[mode]);

                for (const auto& smoothing : smoothings)
                {
                    const auto frame = us (analyserName (order, points, mode, smoothing));
                    std::printf ("  %6.1f %5.2fx", frame, frame / reference);
                }

                std::printf ("\n");
            }
    }

    const auto reference = us (fftwName (15));
    std::printf ("\n  Goals at N = 32768, 880 points, left_right:\n");
    SummaryReporter::printRatio ("smoothing off", us (analyserName (15, 880, 2, smoothings[0])), reference,
                                 2.0);
    SummaryReporter::printRatio ("1/3 octave", us (analyserName (15, 880, 2, smoothings[1])), reference, 5.0);
    const auto measuredFrame = us (measuredFrameName);
    std::printf ("  For comparison, not a goal: the same frame, smoothing off, with its engine on a\n"
                 "  measured plan: %.1f us (%.2fx)\n",
                 measuredFrame, measuredFrame / reference);
}
} // namespace qv::bench
