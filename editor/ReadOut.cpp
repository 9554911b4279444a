#include "editor/ReadOut.h"

namespace qv
{
// Placeholder: replaced by the full read-out texts.
juce::String frequencyText (double) { return {}; }
juce::String noteName (double) { return {}; }
} // namespace qv
