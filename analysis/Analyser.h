#pragma once

#include "processor/Processor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv
{
/** The spectrum engine: two input rings, a windowed real FFT of the newest N
    samples, and one or two curves of levels at logarithmically spaced points,
    with fractional-octave smoothing, one-pole ballistics, a slope tilt and
    peak hold.

    Message thread only. Storage is allocated by the constructor and by prepare()
    when the FFT order or the point count changes, never in an ordinary frame.
*/
class Analyser
{
public:
    static constexpr int ringSize = 32768;

    /** The display state of one curve; the three vectors always have equal size. */
    struct ChannelCurves
    {
        ChannelCurves();
        ~ChannelCurves();

        std::vector<float> levelDb;
        std::vector<float> smoothedPower;
        std::vector<float> peakHoldDb;
    };

    Analyser();
    ~Analyser();

    /** Appends n sample pairs to the rings (n >= 1). */
    void write (const float* left, const float* right, std::int32_t n) noexcept;

    /** Sizes everything for the snapshot's FFT order and numPoints points. */
    void prepare (const Processor::Settings& settings, std::int32_t numPoints);

    /** Computes one frame from the newest N ring samples. */
    void process (const Processor::Settings& settings, std::int32_t numPoints, float elapsedSeconds);

    /** Restarts the time smoothing (and the peak hold) of both curves. */
    void resetSmoothing() noexcept;

    /** Clears the peak hold of both curves. */
    void clearPeakHold() noexcept;

    std::vector<float> ringLeft;
    std::vector<float> ringRight;
    std::int32_t writePos = 0;
    std::int64_t numFilled = 0;
    std::int32_t fftOrder = 0;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;
    double windowSum = 1.0;
    std::array<std::vector<float>, 2> frames;
    std::array<std::vector<float>, 2> windowed;
    std::vector<float> fftBuffer;
    std::array<std::vector<double>, 2> power;
    std::array<ChannelCurves, 2> curves;
    std::int32_t numCurves = 1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Analyser)
};
} // namespace qv
