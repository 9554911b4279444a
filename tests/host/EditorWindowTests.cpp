// The plug-in's editor in a real window of a host, while the host's audio
// thread keeps calling the processor. Needs a display (the test runs under Xvfb).

#include "HostedPlugin.h"
#include "RawInstance.h"
#include "ScreenPicture.h"
#include "support/AllocationCounter.h"
#include "support/AudioThread.h"
#include "support/HostWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

//==============================================================================
// A host that passes more channel buffers than the bus's arrangement (a scratch
// buffer beside a mono bus): the meters show what the arranged channels carry, as
// they do for a host whose buffers match. Four seconds of audio reach the
// processor through raw process calls before the editor opens, so its first tick
// drains a full queue and every reading is settled; the meter panel's pictures are
// then compared pixel for pixel.

/** Sample i of host channel c: square waves whose periods divide the loudness
    meter's 100 ms blocks, another on each channel. */
float hostSample (int channel, int i)
{
    const int halfPeriods[] { 24, 48, 5 };
    const float amplitudes[] { 0.5f, 0.25f, 0.9f };
    return (i / halfPeriods[channel]) % 2 == 0 ? amplitudes[channel] : -amplitudes[channel];
}

/** The meter panel within the editor at its default size of 1000 x 580: the right
    196 px of the area between the controls (ending at y = 102) and the footer,
    less the 16 px and 6 px margins. */
const juce::Rectangle<int> meterPanelArea { 788, 108, 196, 440 };

/** The plug-in's VST3 component, which JUCE's hosting has set up and activated. */
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.component;
}

/** Whether two pictures show the same: every pixel alike but for a step or two of
    a colour channel, which is what blending the panel's round corners over the
    editor's gradient gives when the repaints happen to fall otherwise. */
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    const auto alike = [] (juce::Colour p, juce::Colour q)
    {
        return std::abs (p.getRed() - q.getRed()) <= 2 && std::abs (p.getGreen() - q.getGreen()) <= 2 &&
               std::abs (p.getBlue() - q.getBlue()) <= 2;
    };

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!alike (a.getPixelAt (x, y), b.getPixelAt (x, y)))
                return false;

    return true;
}

/** Whether anything is drawn: a window not yet painted shows one colour throughout. */
bool drawn (const juce::Image& picture)
{
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt (x, y) != picture.getPixelAt (0, 0))
                return true;

    return false;
}

/** The area's picture once the window has drawn it and it stays as it is: two
    pictures a tick apart the same (at most three seconds). */
juce::Image settledPictureOf (juce::Component& editor, juce::Rectangle<int> area)
{
    auto picture = qv::test::screenPictureOf (editor, area);

    for (int attempt = 0; attempt < 30; ++attempt)
    {
        qv::test::runMessageLoop (100);
        auto next = qv::test::screenPictureOf (editor, area);

        if (picture.isValid() && drawn (picture) && samePixels (next, picture))
            break;

        picture = next;
    }

    return picture;
}

/** The meter panel's picture after four seconds of the host's channels went to a
    processor of the arrangement, in place, `hostChannels` buffers a bus (silence
    when `silent`). */
juce::Image meterPanelAfterAudio (const juce::AudioChannelSet& arrangement, int hostChannels, bool silent)
{
    constexpr int blockSize = 480;
    qv::HostedPlugin plugin { juce::File (QV_BUNDLE_PATH), 48000.0, blockSize };
    auto* instance = plugin.getInstance();

    if (instance == nullptr || !instance->setBusesLayout ({ { arrangement }, { arrangement } }))
        return {};

    instance->prepareToPlay (48000.0, blockSize);
    Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processor (componentOf (*instance));

    if (processor == nullptr)
        return {};

    std::vector<std::vector<float>> channels ((size_t) hostChannels, std::vector<float> (blockSize));
    std::vector<float*> pointers;

    for (auto& channel : channels)
        pointers.push_back (channel.data());

    for (int start = 0; start < 4 * 48000; start += blockSize)
    {
        for (int c = 0; c < hostChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
                channels[(size_t) c][(size_t) i] = silent ? 0.0f : hostSample (c, start + i);

        Steinberg::Vst::AudioBusBuffers bus {};
        bus.numChannels = hostChannels;
        bus.channelBuffers32 = pointers.data();
        auto outputBus = bus;
        qv::test::processBuses (*processor, blockSize, &bus, 1, &outputBus, 1);
    }

    auto editor = qv::test::openEditorWindow (*instance, 0, 300);
    auto picture = editor != nullptr ? settledPictureOf (*editor, meterPanelArea) : juce::Image();

    if (editor != nullptr)
        qv::test::closeEditorWindow (std::move (editor), 100);

    instance->releaseResources();
    return picture;
}

/** Kept beside the test program for a person to look at. */
void keepPicture (const juce::Image& picture, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("meter-panel-" + name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (picture, stream);
}

TEST (EditorWindowMeters, ShowWhatTheArrangedChannelsCarryWhateverBuffersTheHostAddsBeside)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet arrangement;
        int extraBuffers;
    };

    const Case cases[] {
        { "mono", juce::AudioChannelSet::mono(), 1 },
        { "stereo", juce::AudioChannelSet::stereo(), 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto arranged = c.arrangement.size();
        const auto matching = meterPanelAfterAudio (c.arrangement, arranged, false);
        const auto withScratch = meterPanelAfterAudio (c.arrangement, arranged + c.extraBuffers, false);
        const auto silence = meterPanelAfterAudio (c.arrangement, arranged, true);

        ASSERT_TRUE (matching.isValid() && withScratch.isValid() && silence.isValid());
        keepPicture (matching, juce::String (c.name) + "-matching");
        keepPicture (withScratch, juce::String (c.name) + "-with-scratch");

        EXPECT_FALSE (samePixels (matching, silence)) << "the pictures do not show the meters";
        EXPECT_TRUE (samePixels (withScratch, matching));
    }
}
} // namespace
