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

    /** Where one display point takes its power from: either an interpolation
        between two neighbouring bins, when its band is narrower than one bin,
        or the whole bins firstBin to lastBin (none when firstBin > lastBin). */
    struct PointBand
    {
        double frequency = 0.0; ///< the point's centre, in Hz
        bool interpolated = false;
        double binPosition = 0.0; ///< fractional bin of an interpolated point, 0 to the highest bin
        int firstBin = 0;
        int lastBin = -1;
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

    /** The band of point `point` of `numPoints` (at least 2) between the snapshot's
        frequency limits, widened to its smoothing width, for bins binHz apart up
        to highestBin. */
    static PointBand pointBand (const Processor::Settings& settings, int numPoints, int point, double binHz,
                                int highestBin) noexcept;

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
    /** Where each display point takes its power from, and its tilt in octaves from
        1 kHz. They depend only on the frequency limits, the smoothing width, the bin
        spacing and the point count, so a frame works them out again only when one
        of those has changed. */
    struct PointLayout
    {
        bool fits (const Processor::Settings& settings, int numPoints, double binHz,
                   int highestBin) const noexcept;

        float minFrequency = 0.0f, maxFrequency = 0.0f, smoothingOctaves = -1.0f;
        double binHz = 0.0;
        int highestBin = 0;
        std::vector<PointBand> bands;
        std::vector<float> octavesFromKilohertz;
    };

    void layOutPoints (const Processor::Settings& settings, int numPoints, double binHz);
    void measureBands (const std::vector<double>& curvePower, bool average) noexcept;
    void rebuildForOrder (int order);
    void readFrames() noexcept;
    void applyChannelMatrixAndWindow (std::int32_t mode) noexcept;
    void transformToPower() noexcept;
    void stereoMean() noexcept;
    void updateCurve (ChannelCurves& curve, const std::vector<double>& curvePower,
                      const Processor::Settings& settings, float alpha) noexcept;

    PointLayout layout;
    std::vector<double> bandPowers; ///< per point, the band power of the curve being updated

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Analyser)
};
} // namespace qv
