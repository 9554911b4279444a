#include "analysis/Analyser.h"

namespace qv
{
// Placeholder: replaced by the full analyser.
Analyser::ChannelCurves::ChannelCurves() = default;
Analyser::ChannelCurves::~ChannelCurves() = default;
Analyser::Analyser() : ringLeft (ringSize, 0.0f), ringRight (ringSize, 0.0f) {}
Analyser::~Analyser() = default;
void Analyser::write (const float*, const float*, std::int32_t) noexcept {}
void Analyser::prepare (const Processor::Settings&, std::int32_t) {}
void Analyser::process (const Processor::Settings&, std::int32_t, float) {}
void Analyser::resetSmoothing() noexcept {}
void Analyser::clearPeakHold() noexcept {}
} // namespace qv
