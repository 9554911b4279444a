#pragma once

#include "Vst3Interfaces.h"

#include <array>

namespace qv::test
{
/** The parameter changes a host hands to one process call: a queue of timed
    points per parameter. Fixed storage, so that filling it on the audio thread
    allocates nothing; the host owns it (reference counting is a no-op).
*/
class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    /** The points of one parameter within the block. */
    class Queue : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requested,
                                                      void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return count; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset,
                                                Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override;

        void reset (Steinberg::Vst::ParamID newId) noexcept;

    private:
        struct Point
        {
            Steinberg::int32 offset;
            Steinberg::Vst::ParamValue value;
        };

        Steinberg::Vst::ParamID id = 0;
        Steinberg::int32 count = 0;
        std::array<Point, 16> points {};
    };

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requested, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

    /** Adds one point for a parameter, after the points it already has. */
    void add (Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);

    /** Empties every queue for the next block. */
    void clear() noexcept { count = 0; }

private:
    Steinberg::int32 count = 0;
    std::array<Queue, 16> queues;
};
} // namespace qv::test
