#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace qv
{
/** The plug-in as the host sees it.

    It passes every sample through unchanged, copies its input into a lock-free
    sample queue for the editor (dropping what does not fit) and meters loudness
    on the audio thread.
*/
class Processor : public juce::AudioProcessor
{
public:
    /** The analysis settings decoded from the parameters, handed to the editor. */
    struct Settings
    {
        std::int32_t mode = 0;
        std::int32_t fftOrder = 13;
        float smoothingOctaves = 1.0f / 6.0f;
        float slopeDbPerOctave = 4.5f;
        float speedMs = 300.0f;
        double sampleRate = 48000.0;
        float minFrequency = 20.0f;
        float maxFrequency = 20000.0f;
    };

    /** K-weighted loudness (momentary, short-term) with a gating histogram from
        which the integrated loudness is computed on request.

        The audio thread is the only writer; the readings and the histogram bins
        are atomics so that the editor can read them at any time.
    */
    struct Loudness
    {
        /** One second-order stage in transposed direct form II. */
        struct Biquad
        {
            double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
            double s1 = 0.0, s2 = 0.0;

            double process (double x) noexcept
            {
                const auto y = b0 * x + s1;
                s1 = (b1 * x - a1 * y) + s2;
                s2 = b2 * x - a2 * y;
                return y;
            }
        };

        static constexpr int numBlocks = 30;
        static constexpr int numBins = 800;

        /** Sets the block length and the filters for a sample rate, then resets. */
        void prepare (double sampleRate);

        /** Meters one host block; right is null for a mono input. */
        void process (const float* left, const float* right, std::int32_t n) noexcept;

        /** Completes the current 100 ms block. */
        void finishBlock() noexcept;

        /** Empties the meter: readings to minus infinity, histogram cleared. */
        void reset() noexcept;

        /** The gated integrated loudness in LUFS, minus infinity without a reading. */
        float getIntegrated() const noexcept;

        std::atomic<float> momentary{ -std::numeric_limits<float>::infinity() };
        std::atomic<float> shortTerm{ -std::numeric_limits<float>::infinity() };
        std::int32_t blockSize = 4800;
        std::int32_t blockCount = 0;
        std::int32_t ringFill = 0;
        std::int32_t ringIndex = 0;
        double blockSum = 0.0;
        Biquad shelf[2];
        Biquad highPass[2];
        double blockPower[numBlocks]{};
        std::array<std::atomic<std::uint32_t>, numBins> histogramCounts{};
        std::array<std::atomic<double>, numBins> histogramEnergy{};
        std::atomic<bool> resetRequested{ false };
    };

    Processor();
    ~Processor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** A snapshot of the analysis settings; message thread, allocation-free. */
    Settings getSettings() const;

    static constexpr int fifoSize = 65536;

    juce::AudioProcessorValueTreeState apvts;
    juce::AbstractFifo fifo{ fifoSize };
    std::vector<float> fifoLeft = std::vector<float> (fifoSize, 0.0f);
    std::vector<float> fifoRight = std::vector<float> (fifoSize, 0.0f);
    Loudness loudness;
    std::atomic<double> sampleRate{ 48000.0 };

private:
    void keepUnnamedParameters (juce::ValueTree& restoredState) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
} // namespace qv
