// The plug-in's editor in a real window of a host, while the host's audio
// thread keeps calling the processor. Needs a display (the test runs under Xvfb).

#include "HostedPlugin.h"
#include "support/AllocationCounter.h"
#include "support/AudioThread.h"
#include "support/HostWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
using qv::test::AudioThread;
using qv::test::runMessageLoop;

struct SizeCase
{
    const char* name;
    int width, height;
    int expectedWidth, expectedHeight;
};

// clang-format off
const SizeCase sizeCases[] {
    { "smallest",         760,  440,  760,  440 },
    { "largest",          2000, 1200, 2000, 1200 },
    { "below the limits", 400,  200,  760,  440 },
    { "above the limits", 2600, 1600, 2000, 1200 },
    { "default",          1000, 580,  1000, 580 },
};
// clang-format on

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (plugin.getInstance(), nullptr) << plugin.getError();
        plugin.getInstance()->prepareToPlay (48000.0, 480);
    }

    void TearDown() override
    {
        if (plugin.getInstance() != nullptr)
            plugin.getInstance()->releaseResources();
    }

    /** Opens the editor in a window, resizes it through the table and closes it. */
    void openResizeAndClose (const AudioThread& audio)
    {
        const auto blocksBefore = audio.getBlocksProcessed();
        auto editor = qv::test::openEditorWindow (
            *plugin.getInstance(),
            juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable, 400);
        ASSERT_NE (editor, nullptr);

        EXPECT_TRUE (editor->isShowing());
        EXPECT_EQ (editor->getWidth(), 1000);
        EXPECT_EQ (editor->getHeight(), 580);

        for (const auto& size : sizeCases)
        {
            SCOPED_TRACE (size.name);
            editor->setSize (size.width, size.height);
            runMessageLoop (150);

            EXPECT_EQ (editor->getWidth(), size.expectedWidth);
            EXPECT_EQ (editor->getHeight(), size.expectedHeight);
        }

        EXPECT_GT (audio.getBlocksProcessed(), blocksBefore) << "audio ran while the editor was open";

        qv::test::closeEditorWindow (std::move (editor), 50);
    }

    qv::HostedPlugin plugin { juce::File (QV_BUNDLE_PATH), 48000.0, 480 };
};

TEST_F (EditorWindow, OpensResizesToItsLimitsAndClosesRepeatedlyWhileAudioRuns)
{
    const AudioThread audio (*plugin.getInstance(), {});
    std::vector<std::int64_t> liveBlocksAfterClosing;

    for (int cycle = 0; cycle < 4; ++cycle)
    {
        SCOPED_TRACE ("cycle " + juce::String (cycle));
        openResizeAndClose (audio);
        runMessageLoop (300);
        liveBlocksAfterClosing.push_back (qv::test::AllocationCounter::liveBlocks());
    }

    EXPECT_EQ (audio.getBlocksChanged(), 0) << "the audio left as it came";

    // The first cycle fills caches (fonts, glyphs, X resources) that stay, and the audio
    // thread and the X connection add some noise to any one cycle; a leaked editor would
    // leave hundreds of blocks behind on every cycle after the first.
    std::int64_t smallestGrowth = std::numeric_limits<std::int64_t>::max();

    for (size_t i = 2; i < liveBlocksAfterClosing.size(); ++i)
        smallestGrowth = std::min (smallestGrowth, liveBlocksAfterClosing[i] - liveBlocksAfterClosing[i - 1]);

    EXPECT_LT (smallestGrowth, 100) << "heap blocks still allocated after each closing: "
                                    << liveBlocksAfterClosing[0] << ", " << liveBlocksAfterClosing[1] << ", "
                                    << liveBlocksAfterClosing[2] << ", " << liveBlocksAfterClosing[3];
}
} // namespace
