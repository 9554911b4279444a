#pragma once

// The few host-side objects the module check hands to the plug-in. They live on
// the check's stack for as long as the plug-in may use them, so their reference
// counts are not tracked.

#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstring>

namespace qv::check
{
/** Implements FUnknown for one interface on an object the caller keeps alive. */
template <typename Interface>
class HostObject : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid) ||
            Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            *obj = static_cast<Interface*> (this);
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

/** The host context given to the component and the controller. */
class HostApplication : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
    {
        const char text[] = "Quillscope module check";
        for (std::size_t i = 0; i < sizeof (text); ++i)
            name[i] = static_cast<Steinberg::Vst::TChar> (text[i]);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNotImplemented;
    }
};

/** One parameter change at the start of a block, as a host sends an edit. */
class ParameterChange : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    ParameterChange (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) : queue (id, value) {}

    Steinberg::Vst::ParamValue value() const { return queue.value; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return 1; }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index == 0 ? &queue : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&,
                                                                   Steinberg::int32&) override
    {
        return nullptr;
    }

private:
    class Queue : public HostObject<Steinberg::Vst::IParamValueQueue>
    {
    public:
        Queue (Steinberg::Vst::ParamID idToUse, Steinberg::Vst::ParamValue valueToUse)
            : id (idToUse), value (valueToUse)
        {
        }

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }

        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& pointValue) override
        {
            if (index != 0)
                return Steinberg::kResultFalse;

            sampleOffset = 0;
            pointValue = value;
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue,
                                                Steinberg::int32&) override
        {
            return Steinberg::kResultFalse;
        }

        const Steinberg::Vst::ParamID id;
        const Steinberg::Vst::ParamValue value;
    };

    Queue queue;
};
} // namespace qv::check
