#include "analysis/Meters.h"

namespace qv
{
// Placeholder: replaced by the full meters.
void Meters::process (const float*, const float*, std::int32_t, double) noexcept {}
} // namespace qv
