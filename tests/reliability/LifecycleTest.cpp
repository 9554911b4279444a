// The plug-in's life in a host, through JUCE's VST3 hosting of the built bundle: many
// instances in one process, each with its audio running, and an editor opened and
// closed again and again while audio runs. The editor opens real windows, so this
// program runs under a virtual X server. Leaks show at the end of the run, in JUCE's
// leak detector and in the sanitizer build's leak check.

#include "HostedPlugin.h"
#include "support/AudioThread.h"
#include "support/HostWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using qv::test::AudioThread;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

std::unique_ptr<qv::HostedPlugin> loadPlugin()
{
    auto plugin = std::make_unique<qv::HostedPlugin> (juce::File (QV_BUNDLE_PATH), sampleRate, blockSize);

    if (plugin->getInstance() != nullptr)
        plugin->getInstance()->prepareToPlay (sampleRate, blockSize);

    return plugin;
}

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
            audio.push_back (std::make_unique<AudioThread> (*plugin->getInstance(), AudioThread::Options {}));

        qv::test::runMessageLoop (1500);

        for (size_t i = 0; i < audio.size(); ++i)
        {
            EXPECT_GT (audio[i]->getBlocksProcessed(), 10) << "instance " << i;
            EXPECT_EQ (audio[i]->getBlocksChanged(), 0) << "instance " << i;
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
        const AudioThread audio (*instance, {});

        for (int cycle = 0; cycle < 200; ++cycle)
        {
            // Every 20th window stays long enough to be painted and to tick a few times.
            auto editor = qv::test::openEditorWindow (*instance, juce::ComponentPeer::windowHasTitleBar,
                                                      cycle % 20 == 0 ? 200 : 5);
            ASSERT_NE (editor, nullptr) << "cycle " << cycle;
            EXPECT_TRUE (editor->isShowing()) << "cycle " << cycle;

            qv::test::closeEditorWindow (std::move (editor), 10);
        }

        qv::test::runMessageLoop (100);
        EXPECT_GT (audio.getBlocksProcessed(), 200) << "audio kept running";
        EXPECT_EQ (audio.getBlocksChanged(), 0);
    }

    EXPECT_EQ (instance->getActiveEditor(), nullptr);
    instance->releaseResources();
}
} // namespace
