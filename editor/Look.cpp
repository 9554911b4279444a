#include "editor/Editor.h"

namespace qv
{
// Placeholder: replaced by the full look-and-feel.
Editor::Look::Look() {}
void Editor::Look::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}
juce::Font Editor::Look::getTextButtonFont (juce::TextButton&, int) { return {}; }
juce::Font Editor::Look::getPopupMenuFont() { return {}; }
void Editor::Look::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}
juce::Font Editor::Look::getComboBoxFont (juce::ComboBox&) { return {}; }
void Editor::Look::positionComboBoxText (juce::ComboBox&, juce::Label&) {}
} // namespace qv
