/*
 * Implements parameter-change containers with fixed capacity: a ParameterChanges holds up to 16
 * queues and each queue holds up to 16 points, all in arrays, so filling them never allocates. add
 * finds the queue for an id, or claims the next free one, and appends a point to it. clear only
 * resets the queue count. A queue's old points are dropped by reset only when that slot is claimed
 * again.
 */
#include "ParameterChanges.h"

namespace qv::test
{
using namespace Steinberg;

namespace
{
// Answers only for the requested interface itself or FUnknown, handing back self with no reference
// added. Anything else sets object to null and returns kNoInterface.
template <typename Interface>
tresult queryOwnInterface (Interface* self, const TUID requested, void** object)
{
    if (FUnknownPrivate::iidEqual (requested, Interface::iid) ||
        FUnknownPrivate::iidEqual (requested, FUnknown::iid))
    {
        *object = self;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}
} // namespace

tresult PLUGIN_API ParameterChanges::Queue::queryInterface (const TUID requested, void** object)
{
    return queryOwnInterface<Vst::IParamValueQueue> (this, requested, object);
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint (int32 index, int32& sampleOffset,
                                                      Vst::ParamValue& value)
{
    // Only indices in [0, count) are readable. Points left over from an earlier block beyond count
    // cannot be reached.
    if (index < 0 || index >= count)
        return kInvalidArgument;

    sampleOffset = points[(size_t) index].offset;
    value = points[(size_t) index].value;
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // When all 16 slots are taken, the point is dropped, index is left untouched, and kResultFalse
    // is returned.
    if (count == (int32) points.size())
        return kResultFalse;

    index = count;
    points[(size_t) count++] = { sampleOffset, value };
    return kResultOk;
}

void ParameterChanges::Queue::reset (Vst::ParamID newId) noexcept
{
    id = newId;
    count = 0;
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID requested, void** object)
{
    return queryOwnInterface<Vst::IParameterChanges> (this, requested, object);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // A linear search means a repeated id reuses its queue and reports that queue's position. If
    // the id is not found, the loop leaves index equal to count.
    for (index = 0; index < count; ++index)
        if (queues[(size_t) index].getParameterId() == id)
            return &queues[(size_t) index];

    // With 16 queues claimed, a new id gets nullptr.
    if (count == (int32) queues.size())
        return nullptr;

    index = count;
    // reset drops the points the slot held in an earlier block before the slot is handed out.
    queues[(size_t) count].reset (id);
    return &queues[(size_t) count++];
}

void ParameterChanges::add (Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value)
{
    int32 index = 0;

    // A point is lost silently if the queue table or that queue is full. With 17 points for one
    // id, the 17th is lost.
    if (auto* queue = addParameterData (id, index))
        queue->addPoint (sampleOffset, value, index);
}
} // namespace qv::test
