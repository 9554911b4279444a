// The plug-in's life in a host, through JUCE's VST3 hosting of the built bundle: many
// instances in one process, each with its audio running, and an editor opened and
// closed again and again while audio runs. The editor opens real windows, so this
// program runs under a virtual X server. Leaks show at the end of the run, in JUCE's
// leak detector and in the sanitizer build's leak check.

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

std::unique_ptr<qv::HostedPlugin> loadPlugin()
{
    auto plugin = std::make_unique<qv::HostedPlugin> (juce::File (QV_BUNDLE_PATH), sampleRate, blockSize);

    if (plugin->getInstance() != nullptr)
        plugin->getInstance()->prepareToPlay (sampleRate, blockSize);

    return plugin;
}

/** A host's audio thread for one instance: blocks of a sine, each output compared with
    its input, with a pause of a block's length between calls, until destroyed. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioProcessor& p) : processor (p) {}

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    std::atomic<int> blocksProcessed { 0 }, blocksChanged { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, blockSize), input (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;

        while (running)
        {
            for (int i = 0; i < blockSize;
                 ++i, phase += 2.0 * juce::MathConstants<double>::pi * 997.0 / sampleRate)
                for (int c = 0; c < 2; ++c)
                    input.setSample (c, i, 0.5f * (float) std::sin (phase));

            block.makeCopyOf (input, true);
            processor.processBlock (block, midi);

            for (int c = 0; c < 2; ++c)
                if (std::memcmp (block.getReadPointer (c), input.getReadPointer (c),
                                 sizeof (float) * blockSize) != 0)
                    ++blocksChanged;

            ++blocksProcessed;
            std::this_thread::sleep_for (10ms);
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread { [this] { run(); } };
};

TEST (Lifecycle, ThirtyTwoInstancesRunSideBySideEachWithItsOwnState)
{
    std::vector<std::unique_ptr<qv::HostedPlugin>> plugins;

    for (int i = 0; i < 32; ++i)
    {
        plugins.push_back (loadPlugin());
        ASSERT_NE (plugins.back()->getInstance(), nullptr) << plugins.back()->getError();
    }

    // Each instance gets a mode of its own; no instance may see another's.
    const auto modeOf = [] (int instance) { return (float) (instance % 3) / 2.0f; };

    for (size_t i = 0; i < plugins.size(); ++i)
        plugins[i]->getInstance()->getParameters()[0]->setValueNotifyingHost (modeOf ((int) i));

    {
        std::vector<std::unique_ptr<AudioThread>> audio;

        for (auto& plugin : plugins)
            audio.push_back (std::make_unique<AudioThread> (*plugin->getInstance()));

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

        for (size_t i = 0; i < audio.size(); ++i)
        {
            EXPECT_GT (audio[i]->blocksProcessed, 10) << "instance " << i;
            EXPECT_EQ (audio[i]->blocksChanged, 0) << "instance " << i;
        }
    }

    for (size_t i = 0; i < plugins.size(); ++i)
    {
        EXPECT_EQ (plugins[i]->getInstance()->getParameters()[0]->getValue(), modeOf ((int) i))
            << "instance " << i;
        plugins[i]->getInstance()->releaseResources();
    }
}

TEST (Lifecycle, EditorOpensAndClosesTwoHundredTimesWhileAudioRuns)
{
    const auto plugin = loadPlugin();
    auto* instance = plugin->getInstance();
    ASSERT_NE (instance, nullptr) << plugin->getError();

    {
        const AudioThread audio (*instance);

        for (int cycle = 0; cycle < 200; ++cycle)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr) << "cycle " << cycle;

            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
            // Every 20th window stays long enough to be painted and to tick a few times.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (cycle % 20 == 0 ? 200 : 5);
            EXPECT_TRUE (editor->isShowing()) << "cycle " << cycle;

            // Hidden first and deleted once the window's pending events are handled: JUCE's
            // host-side embedding window answers some of them with calls that it queues
            // with its own raw address, which must not outlive it.
            editor->setVisible (false);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_GT (audio.blocksProcessed, 200) << "audio kept running";
        EXPECT_EQ (audio.blocksChanged, 0);
    }

    EXPECT_EQ (instance->getActiveEditor(), nullptr);
    instance->releaseResources();
}
} // namespace
