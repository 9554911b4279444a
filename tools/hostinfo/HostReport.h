#pragma once

#include "HostedPlugin.h"

namespace qv
{
/** What a host sees of a loaded plug-in, as text: its identity, its buses, the
    main-bus layouts it accepts and every parameter with its value text. The
    instance must be inactive, since asking for layouts re-arranges its buses. */
juce::String makeHostReport (const HostedPlugin& plugin);
} // namespace qv
