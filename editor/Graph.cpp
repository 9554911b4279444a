#include "editor/Editor.h"

namespace qv
{
// Placeholder: replaced by the full spectrum display.
Editor::Graph::Graph (Editor& e) : owner (e) {}
void Editor::Graph::mouseMove (const juce::MouseEvent&) {}
void Editor::Graph::mouseExit (const juce::MouseEvent&) {}
void Editor::Graph::mouseDoubleClick (const juce::MouseEvent&) {}
void Editor::Graph::paint (juce::Graphics&) {}
float Editor::Graph::frequencyToX (double) const { return 0.0f; }
float Editor::Graph::levelToY (float) const { return 0.0f; }
} // namespace qv
