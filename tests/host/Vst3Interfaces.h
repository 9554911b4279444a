#pragma once

// The VST3 SDK's interfaces as JUCE bundles them, declarations only: the
// interface IDs and SDK helpers are compiled in with JUCE's VST3 hosting.
#include <juce_core/juce_core.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
