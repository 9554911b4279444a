// The audio path and the analysis behind it, fed with whatever a host could send:
// blocks of 0 to 70000 samples, mono or stereo, at any sample rate, with NaN,
// infinities, denormals and raw bit patterns among the samples. The queue is drained
// as the editor's update drains it, into the level meters and the analyser, with the
// parameters, Freeze, Reset requests, the point count and the analysis settings
// (also past the limits that the analyser guards) changed in between. The audio
// must leave exactly as it came, and nothing may crash, leak or trip a sanitizer.
// Each input starts from a new processor.
//
// An input is read as bytes from its start (bytes past its end read as 0):
//   first byte   the first activation: bit 0 stereo, the other bits pick a sample rate
//   then operations, each a byte (taken modulo 8) with its arguments:
//   0 block      size: one byte, below 8 a notable size, otherwise two more bytes
//                give any size up to 70000; then the signal's kind, its level, and a
//                count of spikes, each a position (two bytes), a value and a channel
//   1 drain      the elapsed time, the point count (two bytes)
//   2 parameter  which one, its normalised value
//   3 Reset      a loudness reset request
//   4 Freeze     switched: the drain then feeds the meters only
//   5 settings   the analyser's settings from now on, past the processor's own
//                range: mode, FFT order, smoothing, slope, speed (a byte each)
//   6 activation as the first byte: layout and sample rate, while no audio runs
//   7 snapshot   the analyser's settings taken from the processor again

#include "FuzzTarget.h"
#include "analysis/Analyser.h"
#include "analysis/Meters.h"
#include "processor/Processor.h"
#include "support/HostCalls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using qv::fuzz::check;

namespace
{
constexpr auto inf = std::numeric_limits<float>::infinity();

const float specialSamples[] { std::numeric_limits<float>::quiet_NaN(),
                               inf,
                               -inf,
                               std::numeric_limits<float>::denorm_min(),
                               -1.0e-40f,
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               0.0f,
                               -0.0f,
                               1.0f,
                               -1.0f };

const int notableBlockSizes[] { 0, 1, 2, 64, 4800, 65535, 65536, 70000 };

const double sampleRates[] { 8000.0,  11025.0,  22050.0,  32000.0,  44100.0,  48000.0,  88200.0,
                             96000.0, 176400.0, 192000.0, 352800.0, 384000.0, 705600.0, 768000.0 };

// Bounds on the work of one input, so that every run stays short.
constexpr int maxSamplesPerInput = 600000;
constexpr int maxDrainsPerInput = 32;

/** The input, read from its start; past its end every byte reads as 0. */
class Reader
{
public:
    Reader (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool atEnd() const noexcept { return position >= size; }
    int byte() noexcept { return position < size ? data[position++] : 0; }
    int twoBytes() noexcept { return byte() | (byte() << 8); }
    float rawFloat() noexcept
    {
        std::uint32_t bits = 0;

        for (int i = 0; i < 4; ++i)
            bits |= (std::uint32_t) byte() << (8 * i);

        float value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data;
    std::size_t size, position = 0;
};

/** One block's samples: a signal of some kind and level, with spikes of notable values. */
void fillBlock (juce::AudioBuffer<float>& buffer, Reader& in)
{
    const auto n = buffer.getNumSamples();
    const auto kind = in.byte() % 5;
    const auto level = in.byte();
    const auto amplitude = std::ldexp (2.0f, -level / 4);
    float pattern[16] {};
    const auto patternLength = 1 + level % 16;

    if (kind == 4)
        for (int i = 0; i < patternLength; ++i)
            pattern[i] = in.rawFloat();

    juce::Random noise (level);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < n; ++i)
        {
            switch (kind)
            {
                case 0:
                    samples[i] = 0.0f;
                    break;
                case 1:
                    samples[i] = amplitude * std::sin (0.001f * (float) (level + 1) * (float) (i + c));
                    break;
                case 2:
                    samples[i] = amplitude * (2.0f * noise.nextFloat() - 1.0f);
                    break;
                case 3:
                    samples[i] = specialSamples[(size_t) level % std::size (specialSamples)];
                    break;
                default:
                    samples[i] = pattern[(i + c) % patternLength];
                    break;
            }
        }
    }

    for (auto spikes = in.byte() % 8; spikes > 0 && n > 0; --spikes)
    {
        const auto position = in.twoBytes() % n;
        const auto value = specialSamples[(size_t) in.byte() % std::size (specialSamples)];
        buffer.setSample (in.byte() % buffer.getNumChannels(), position, value);
    }
}

/** The host's process call; the audio must come back bit for bit. */
void processBlock (qv::Processor& processor, Reader& in, int& samplesLeft)
{
    const auto sizeByte = in.byte();
    auto n = sizeByte < 8 ? notableBlockSizes[sizeByte] : (sizeByte | (in.twoBytes() << 8)) % 70001;
    n = std::min (n, samplesLeft);
    samplesLeft -= n;

    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), n);
    fillBlock (buffer, in);
    check (qv::test::processUnchanged (processor, buffer), "the processor changed the audio");
}

/** The host activating the plug-in: layout and sample rate, while no audio runs. */
void activate (qv::Processor& processor, int setting)
{
    const auto set = (setting & 1) != 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    check (qv::test::setLayout (processor, set), "a mono or stereo layout was refused");
    processor.prepareToPlay (sampleRates[(size_t) (setting >> 1) % std::size (sampleRates)], 512);
}

/** The editor's side of the queue, reduced to what the analysis sees: every read goes
    into the level meters and, unless frozen, the analyser, which then computes a frame. */
struct Analysis
{
    void drain (qv::Processor& processor, float elapsedSeconds, int numPoints)
    {
        const auto snapshot = processor.getSettings();
        const auto used = override ? settings : snapshot;
        settings.sampleRate = snapshot.sampleRate;
        settings.maxFrequency = snapshot.maxFrequency;

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        processor.fifo.prepareToRead (qv::Processor::fifoSize, start1, size1, start2, size2);
        std::copy_n (processor.fifoLeft.begin() + start1, size1, left.begin());
        std::copy_n (processor.fifoRight.begin() + start1, size1, right.begin());
        std::copy_n (processor.fifoLeft.begin() + start2, size2, left.begin() + size1);
        std::copy_n (processor.fifoRight.begin() + start2, size2, right.begin() + size1);
        processor.fifo.finishedRead (size1 + size2);

        if (const auto n = size1 + size2; n > 0)
        {
            meters.process (left.data(), right.data(), n, snapshot.sampleRate);

            if (!frozen)
                analyser.write (left.data(), right.data(), n);
        }

        if (!frozen)
            analyser.process (used, numPoints, elapsedSeconds);
    }

    /** Settings the processor never gives, as far as the analyser guards against them. */
    void overrideSettings (Reader& in)
    {
        override = true;
        settings.mode = in.byte() % 3;
        settings.fftOrder = 9 + in.byte() % 8;
        settings.smoothingOctaves = (float) in.byte() / 255.0f * 0.5f;
        settings.slopeDbPerOctave = (float) (in.byte() - 128) / 16.0f;
        settings.speedMs = (float) (in.byte() * 12 - 60);
    }

    qv::Analyser analyser;
    qv::Meters meters;
    qv::Processor::Settings settings;
    bool override = false, frozen = false;
    std::vector<float> left = std::vector<float> (qv::Processor::fifoSize);
    std::vector<float> right = std::vector<float> (qv::Processor::fifoSize);
};
} // namespace

void qv::fuzz::testOneInput (const std::uint8_t* data, std::size_t size)
{
    Reader in (data, size);
    qv::Processor processor;
    activate (processor, in.byte());
    Analysis analysis;

    auto samplesLeft = maxSamplesPerInput;
    auto drainsLeft = maxDrainsPerInput;

    while (!in.atEnd())
    {
        switch (in.byte() % 8)
        {
            case 0:
                processBlock (processor, in, samplesLeft);
                break;

            case 1:
            {
                const auto elapsed = 0.001f + 0.499f * (float) in.byte() / 255.0f;
                const auto numPoints = 1 + in.twoBytes() % 1000;

                if (drainsLeft-- > 0)
                    analysis.drain (processor, elapsed, numPoints);
                break;
            }

            case 2:
            {
                auto* parameter = processor.getParameters()[in.byte() % processor.getParameters().size()];
                parameter->setValueNotifyingHost ((float) in.byte() / 255.0f);
                break;
            }

            case 3:
                processor.loudness.resetRequested.exchange (true);
                break;
            case 4:
                analysis.frozen = !analysis.frozen;
                break;
            case 5:
                analysis.overrideSettings (in);
                break;
            case 6:
                activate (processor, in.byte());
                break;
            default:
                analysis.override = false;
                break;
        }
    }

    processor.loudness.getIntegrated(); // as the meter panel reads it
}
