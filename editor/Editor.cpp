#include "editor/Editor.h"

namespace qv
{
// Placeholder: replaced by the full editor.
Editor::Editor (Processor& p) : juce::AudioProcessorEditor (p), processorRef (p) { setSize (1000, 580); }
Editor::~Editor() { stopTimer(); }
void Editor::paint (juce::Graphics&) {}
void Editor::resized() {}
void Editor::update (float) {}
void Editor::timerCallback() {}
} // namespace qv
