#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A plug-in's editor in a real window of a host: opened, shown and closed the way
    a host does it, with the host's message loop run in between. Needs a display.
*/
namespace qv::test
{
/** Runs the message thread's loop for this long, as a host's loop runs between calls. */
inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Creates the processor's editor, puts it on the desktop in a window with these
    juce::ComponentPeer style flags, shows it and runs the message loop for
    `milliseconds`. Null when the processor gives no editor. */
inline std::unique_ptr<juce::AudioProcessorEditor> openEditorWindow (juce::AudioProcessor& processor,
                                                                     int styleFlags, int milliseconds)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor != nullptr)
    {
        editor->addToDesktop (styleFlags);
        editor->setVisible (true);
        runMessageLoop (milliseconds);
    }

    return editor;
}

/** Closes the window as a host closes it: hidden first, and deleted once the
    window's pending events are handled (the message loop runs for `milliseconds`
    in between). JUCE's host-side embedding window answers some of those events
    with calls that it queues with its own raw address, which must not outlive it. */
inline void closeEditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editor, int milliseconds)
{
    editor->setVisible (false);
    runMessageLoop (milliseconds);
}
} // namespace qv::test
