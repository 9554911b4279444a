#include "editor/Editor.h"

namespace qv
{
// Placeholder: replaced by the full meter panel.
Editor::MeterPanel::MeterPanel (Editor& e) : owner (e) {}
void Editor::MeterPanel::mouseDown (const juce::MouseEvent&) {}
void Editor::MeterPanel::paint (juce::Graphics&) {}
} // namespace qv
