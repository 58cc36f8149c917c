// Device scalar parameters: engine parameters for live targets of a device chain, so that
// macros, MIDI learn and modifier assignments reach built-in device parameters; and the rules
// that decide which source (macro, modulator, lane, hand) drives a parameter now.
#include "daw/devices/ChainScalarParams.h"

#include "daw/devices/ChainParams.h"
#include "daw/devices/ChainTargetEntry.h"
#include "daw/devices/DeviceChain.h"
#include "daw/session/DawDeviceTargets.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/RackIdentifiers.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace tracktion::engine
{

namespace chain_scalar_detail
{
    constexpr int timerMs = 33;
    // Each new change moves the deadline on, so a stream of changes is stored once, about 200 ms
    // after the last one, at the next timer tick.
    constexpr juce::uint32 flushDelayMs = 200;
    constexpr const char* faderTarget = "gain.gain_db";

    /** The engine's macro assignment rows of a plug-in that name a parameter id. */
    bool hasMacroRowFor (const juce::ValueTree& pluginState, const juce::String& paramID)
    {
        // A plug-in without macro rows yields an invalid tree, over which the loop runs zero
        // times.
        for (const auto& row : pluginState.getChildWithName (IDs::MACROASSIGNMENTS))
            if (row[IDs::assignmentParamID].toString() == paramID)
                return true;

        return false;
    }

    // Carries the plug-in's periodic work on the message thread. It holds a plain reference, so
    // the plug-in, which owns it, has to outlive it.
    class ScalarTimer : public juce::Timer
    {
    public:
        explicit ScalarTimer (DeviceChainPlugin& p) : plugin (p) {}
        void timerCallback() override   { plugin.scalarTimerTick(); }
        DeviceChainPlugin& plugin;
    };
}

//==============================================================================
juce::NormalisableRange<float> DeviceChainPlugin::DeviceScalarParameter::rangeFor (const juce::String& target)
{
    const auto r = dawsession::deviceTargetRange (target);
    const float lo = r.getStart(), hi = r.getEnd();

    // The mapping gives equal travel to equal frequency ratios: over 20 to 20000, position 0.5 is
    // 20 * 1000^0.5, about 632. The bounds are tested because both functions divide by the start
    // and the inverse divides by the logarithm of their ratio.
    if (target.endsWith ("_hz") && 0.0f < lo && lo < hi)
        return juce::NormalisableRange<float> (
            lo, hi,
            [] (float s, float e, float x) { return s * std::pow (e / s, juce::jlimit (0.0f, 1.0f, x)); },
            [] (float s, float e, float v) { return std::log (std::max (v, s) / s) / std::log (e / s); });

    return juce::NormalisableRange<float> (lo, hi);
}

DeviceChainPlugin::DeviceScalarParameter::DeviceScalarParameter (DeviceChainPlugin& p, const juce::String& t)
    : AutomatableParameter (t, t, p, rangeFor (t)), plugin (p), target (t)
{
    const auto stored = plugin.entryField (target);
    // Creating a parameter must not count as an edit, hence the quiet set. Without a stored value
    // it starts at the arithmetic middle, also on a logarithmic range: 10010 for 20 to 20000.
    setQuietly (snapAndClamp (stored.value_or ((valueRange.start + valueRange.end) * 0.5f)));
}

DeviceChainPlugin::DeviceScalarParameter::~DeviceScalarParameter() = default;

float DeviceChainPlugin::DeviceScalarParameter::snapAndClamp (float v) const
{
    v = valueRange.snapToLegalValue (v);
    return juce::jlimit (valueRange.start, valueRange.end, v);
}

void DeviceChainPlugin::DeviceScalarParameter::setQuietly (float v)
{
    const juce::ScopedValueSetter<bool> quiet (silent, true);
    setParameter (v, juce::dontSendNotification);
}

bool DeviceChainPlugin::DeviceScalarParameter::macroRowPresent() const
{
    // The target doubles as the engine parameter id, so it can be matched against the rows
    // directly.
    return chain_scalar_detail::hasMacroRowFor (plugin.state, target);
}

bool DeviceChainPlugin::DeviceScalarParameter::hasAssignmentRow() const
{
    return macroRowPresent() || getNumModifiers() > 0;
}

// Moves the base to the range start and has the engine work out the value again at the transport
// position. While reseating is set, a change that this brings passes through reseatForAssignments
// to be committed, instead of starting another re-seat.
void DeviceChainPlugin::DeviceScalarParameter::reseatAtRangeStart()
{
    const juce::ScopedValueSetter<bool> guard (reseating, true);
    setQuietly (valueRange.start);
    updateToFollowCurve (plugin.edit.getTransport().getPosition());
}

void DeviceChainPlugin::DeviceScalarParameter::parameterChanged (float newValue, bool byAutomation)
{
    if (silent)
        return;

    const bool onMessage = isMessageThreadNow();

    // Automation changes on the message thread may be absorbed here; a change by hand goes on to
    // be committed.
    if (byAutomation && onMessage && reseatForAssignments (newValue))
        return;

    pendingValue.store (newValue, std::memory_order_relaxed);

    // Committing allocates and writes shared state, so other threads just raise the sequence
    // number. applyPendingScalarWrites and drainRtWrite see the difference from rtDrainedSeq and
    // do the rest.
    if (onMessage)
        commitValue (pendingValue.load (std::memory_order_relaxed));
    else
        rtWriteSeq.fetch_add (1, std::memory_order_release);
}

// Answers true when the change is dealt with here and must not be committed, false when
// parameterChanged should commit it. Modifier-only assignments answer false, as does a macro whose
// base already sits at the range start.
bool DeviceChainPlugin::DeviceScalarParameter::reseatForAssignments (float x)
{
    const bool macro = macroRowPresent();
    const bool anyRow = macro || getNumModifiers() > 0;

    // The flag stays set after the rows are gone; drainRtWrite uses it to tell a removed
    // assignment from an ordinary change.
    if (anyRow)
        assigned = true;

    if ((anyRow && ! macro) || reseating)
        return false;

    if (macro)
    {
        // In a range of -24 to 24, a base of 0 is first moved to -24; once it is there, later
        // macro changes fall through to the commit.
        if (getCurrentBaseValue() == valueRange.start)
            return false;

        reseatAtRangeStart();
        return true;
    }

    settleOnHeld (x);
    return true;
}

float DeviceChainPlugin::DeviceScalarParameter::settleOnHeld (float x)
{
    float v = x;

    if (const auto stored = plugin.entryField (target))
        v = *stored;
    else if (hasCommitted)
        v = lastCommitted;

    v = snapAndClamp (v);
    setQuietly (v);
    // Marks the writes so far as drained, so the timer does not commit the value that has just
    // been replaced.
    rtDrainedSeq.store (rtWriteSeq.load (std::memory_order_acquire), std::memory_order_release);
    return v;
}

void DeviceChainPlugin::DeviceScalarParameter::commitValue (double x)
{
    // Remembered before the fader's early return, because settleOnHeld falls back on it when the
    // chain holds no stored value.
    lastCommitted = (float) x;
    hasCommitted = true;

    // With a callback set, the fader bypasses lane, chain field and flush; without one it is
    // written like other targets.
    if (target == chain_scalar_detail::faderTarget && plugin.onScalarGainChange != nullptr)
    {
        plugin.setStemGainDb ((float) x);
        plugin.faderMovedByHand();
        plugin.onScalarGainChange ((float) x);
        return;
    }

    auto* point = new juce::DynamicObject();
    point->setProperty ("t_s", 0.0);
    point->setProperty ("value", x);
    // The final false leaves the lane uncommitted to the state for now; the delayed flush below
    // does that for the whole batch.
    plugin.writeAutomation (target, juce::Array<juce::var> { juce::var (point) }, LaneWrite::wholeLane, nullptr, false);
    plugin.writeChainField (target, x, true);

    plugin.scalarStateDirty = true;
    // One change without an assignment row makes the whole batch undoable, and a macro move that
    // follows within the delay does not take that back. Batches made by assignments alone stay out
    // of undo.
    plugin.scalarFlushUndoable = plugin.scalarFlushUndoable || ! hasAssignmentRow();
    plugin.scalarFlushAtMs = juce::Time::getMillisecondCounter() + chain_scalar_detail::flushDelayMs;
    plugin.startScalarTimer();
}

void DeviceChainPlugin::DeviceScalarParameter::drainRtWrite()
{
    // Read once up front: a write arriving during the commit leaves the numbers unequal and is
    // picked up at the next tick.
    const int s = rtWriteSeq.load (std::memory_order_acquire);

    if (s == rtDrainedSeq.load (std::memory_order_acquire))
        return;

    if (hasAssignmentRow())
    {
        assigned = true;

        // The re-seat comes before the value is read below, so what gets committed is worked out
        // from the new base.
        if (macroRowPresent() && ! reseating && getCurrentBaseValue() != valueRange.start)
            reseatAtRangeStart();

        commitValue (getCurrentValue());
        rtDrainedSeq.store (s, std::memory_order_release);
        return;
    }

    // The rows existed once and are gone, so this change is treated as left over from the
    // assignment: the held value is restored and written to the chain instead.
    if (assigned)
    {
        const float v = settleOnHeld (getCurrentValue());
        plugin.writeChainField (target, v, true);
        return;
    }

    commitValue (getCurrentValue());
    rtDrainedSeq.store (s, std::memory_order_release);
}

//==============================================================================
juce::Thread::ThreadID DeviceChainPlugin::messageThreadIdOnce()
{
    // The id is looked up on the first call and kept, so later calls from other threads do not
    // touch the MessageManager.
    static const juce::Thread::ThreadID id = []
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr ? mm->getCurrentMessageThread() : juce::Thread::ThreadID {};
    }();

    return id;
}

bool DeviceChainPlugin::isMessageThreadNow()
{
    // Without a known id the answer is false, and changes then take the deferred path through the
    // timer.
    const auto id = messageThreadIdOnce();
    return id != nullptr && id == juce::Thread::getCurrentThreadId();
}

// Reuses the parameter if the target already has one, so repeated calls and repeated macro rows do
// not create duplicates. A target that is not live gets a null pointer.
AutomatableParameter::Ptr DeviceChainPlugin::scalarParamFor (const juce::String& target)
{
    if (! DeviceChain::isLiveParamTarget (target))
        return {};

    for (auto* param : getAutomatableParameters())
        if (auto* scalar = dynamic_cast<DeviceScalarParameter*> (param); scalar != nullptr && scalar->target == target)
            return scalar;

    AutomatableParameter::Ptr made (new DeviceScalarParameter (*this, target));
    addAutomatableParameter (made);

    // The pointer is stored before the count is released, so a reader on another thread that sees
    // the new count also sees the pointer. Once the array is full, further parameters are still
    // drained by the timer but get no immediate pass in applyPendingScalarWrites.
    if (const int count = scalarParamCount.load (std::memory_order_relaxed); count < (int) scalarParams.size())
    {
        scalarParams[(size_t) count] = static_cast<DeviceScalarParameter*> (made.get());
        scalarParamCount.store (count + 1, std::memory_order_release);
    }

    startScalarTimer();
    return made;
}

void DeviceChainPlugin::restoreAssignedScalarParams()
{
    for (const auto& row : state.getChildWithName (IDs::MACROASSIGNMENTS))
    {
        const auto id = row[IDs::assignmentParamID].toString();

        if (id.isEmpty() || ! DeviceChain::isLiveParamTarget (id))
            continue;

        if (auto param = scalarParamFor (id))
            if (auto* scalar = dynamic_cast<DeviceScalarParameter*> (param.get()))
            {
                // A macro-assigned parameter rests with its base at the range start, as
                // reseatForAssignments demands; setting it quietly keeps loading from being
                // committed as an edit.
                scalar->setQuietly (scalar->valueRange.start);
                scalar->assigned = true;
            }
    }
}

void DeviceChainPlugin::startScalarTimer()
{
    if (scalarTimer == nullptr)
        scalarTimer = std::make_unique<chain_scalar_detail::ScalarTimer> (*this);

    if (! scalarTimer->isTimerRunning())
        scalarTimer->startTimer (chain_scalar_detail::timerMs);
}

// Draining comes first: a value committed in this tick renews the deadline and joins the same
// batch.
void DeviceChainPlugin::scalarTimerTick()
{
    for (auto* param : getAutomatableParameters())
        if (auto* scalar = dynamic_cast<DeviceScalarParameter*> (param))
            scalar->drainRtWrite();

    // The signed difference survives the wrap of the millisecond counter: with the deadline at 100
    // after the wrap and the clock at 4294967290, it is -106, so not yet due.
    if (scalarStateDirty && (juce::int32) (juce::Time::getMillisecondCounter() - scalarFlushAtMs) >= 0)
        flushScalarStateNow();
}

// Gives a lane edit the same delayed store as commitValue, but always as an undoable step.
void DeviceChainPlugin::deferUndoableLaneStore()
{
    scalarStateDirty = true;
    scalarFlushUndoable = true;
    scalarFlushAtMs = juce::Time::getMillisecondCounter() + chain_scalar_detail::flushDelayMs;
    startScalarTimer();
}

void DeviceChainPlugin::flushScalarStateNow()
{
    if (! scalarStateDirty)
        return;

    // Both flags are copied and cleared before storing, so a change made during the store marks
    // the state dirty anew instead of being wiped.
    const bool undoable = scalarFlushUndoable;
    scalarStateDirty = scalarFlushUndoable = false;

    bool anyLeft = false;

    for (auto* param : getAutomatableParameters())
        anyLeft = anyLeft || dynamic_cast<DeviceScalarParameter*> (param) != nullptr;

    // While a scalar parameter exists the timer must go on, since it is what commits writes from
    // other threads.
    if (! anyLeft && scalarTimer != nullptr)
        scalarTimer->stopTimer();

    commitLanesToState (undoable);

    if (chainVar.isObject())
        setChain (chainVar);
}

// Passes values still awaiting their commit to the monitor. The sequence numbers are left alone,
// so this repeats on each call until the message thread has drained them.
void DeviceChainPlugin::applyPendingScalarWrites() noexcept
{
    const int count = scalarParamCount.load (std::memory_order_acquire);

    for (int j = 0; j < count; ++j)
        if (auto* p = scalarParams[(size_t) j])
            if (p->rtWriteSeq.load (std::memory_order_acquire) != p->rtDrainedSeq.load (std::memory_order_acquire))
                monitor.setLiveParam (p->target, p->getCurrentValue());
}

//==============================================================================
void DeviceChainPlugin::writeChainField (const juce::String& target, double value, bool apply)
{
    auto chain = chainVar.isObject() ? chainVar : monitor.getChain();
    const auto stored = chaintarget::resolve (chain, target);

    // A target that matches no entry in the chain is ignored.
    if (! stored.entry.isObject())
        return;

    writeParam (stored.entry, stored.key, value);

    if (apply)
        setChain (chain);
}

juce::String DeviceChainPlugin::drivenBy (const juce::String& type, int occ, const juce::String& param, juce::String& targetOut) const
{
    // Occurrence 0 of type "eq" with parameter "low_db" goes by "eq#0.low_db" or "eq.low_db";
    // occurrence 1 goes by "eq#1.low_db" alone.
    juce::StringArray candidates { type + "#" + juce::String (std::max (occ, 0)) + "." + param };

    if (occ <= 0)
        candidates.add (type + "." + param);

    // If nothing drives the parameter, the caller still gets a usable name: the short form for the
    // first occurrence.
    targetOut = candidates[candidates.size() - 1];
    bool remembered = false;

    // The order of the searches is the precedence: macro before modulator before lane.
    for (auto& candidate : candidates)
        if (chain_scalar_detail::hasMacroRowFor (state, candidate))
        {
            targetOut = candidate;
            return "macro";
        }

    for (auto* p : getAutomatableParameters())
        if (candidates.contains (p->paramID) && p->getNumModifiers() > 0)
        {
            targetOut = p->paramID;
            remembered = true;
        }

    // Guards the modifier list, the lanes and the overrides together for the rest of the lookup.
    const juce::SpinLock::ScopedLockType lock (laneLock);

    for (auto& m : modifiers)
        if (candidates.contains (m.target))
        {
            targetOut = m.target;
            remembered = true;
        }

    if (remembered)
        return "modulator";

    for (auto& lane : lanes)
        if (candidates.contains (lane.param) && ! lane.points.empty())
        {
            targetOut = lane.param;
            // An overridden lane is already held by hand, so no driver is named although targetOut
            // is filled in.
            return overrides.contains (lane.param) ? juce::String() : juce::String ("lane");
        }

    return {};
}

// Lets a hand move take effect against whatever drives the parameter, and answers that driver. A
// lane is overridden, a macro target's lane becomes one flat point, and a modulator has its center
// moved; with no driver nothing is written here.
juce::String DeviceChainPlugin::handOnParam (const juce::String& type, int occ, const juce::String& param, double value, bool commit)
{
    juce::String t;
    const auto by = drivenBy (type, occ, param, t);

    if (by == "lane")
    {
        setOverride (t, true);
    }
    else if (by == "macro")
    {
        auto* point = new juce::DynamicObject();
        point->setProperty ("t_s", 0.0);
        point->setProperty ("value", value);
        writeAutomation (t, juce::Array<juce::var> { juce::var (point) }, LaneWrite::wholeLane, nullptr, commit);
    }
    else if (by == "modulator" && std::isfinite (value))
    {
        bool moved = false;

        {
            const juce::SpinLock::ScopedLockType lock (laneLock);

            // An assignment known just from the engine parameter has no entry in this list; moved
            // then stays false and nothing is committed.
            for (auto& m : modifiers)
                if (m.target == t)
                {
                    m.center = value;
                    moved = true;
                    break;
                }
        }

        // The commit waits until the lock above has been released.
        if (moved && commit)
            commitModifiersToState();
    }

    return by;
}

} // namespace tracktion::engine
