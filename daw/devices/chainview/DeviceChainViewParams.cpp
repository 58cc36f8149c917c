// Parameter edits of the chain view: the clamp, the write into a copy of the chain, the live
// commits of a gesture and its one undo step, the Q changes that wait for their step, the
// sound-only flags, and the one report of each committed edit.
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainViewDetail.h"

#include <algorithm>
#include <cmath>

namespace device_chain_view_params_detail
{
    using namespace device_chain_view_detail;

    bool isReturnDevice (const juce::String& type)
    {
        return type == "return_reverb" || type == "return_delay" || type == "return_convolution";
    }

    /** The flags only the sound hears; never stored with the chain. */
    constexpr const char* auditionFlags[] = { "listen", "delta", "listen_mid", "listen_side" };

    /** Finds (strip false) or removes (strip true) the audition flags of every entry and
        return entry; true when there were any. */
    bool auditionFlagsIn (const juce::var& chain, bool strip)
    {
        bool found = false;

        // The lambda receives itself as an argument because it cannot name itself in its own body.
        // The recursion ends where an entry has no return_entries array. Stripping changes the
        // entry objects in place, and copies of a var share them, so a caller that still needs the
        // flags has to pass a clone.
        auto walk = [&found, strip] (const juce::var& list, auto& self) -> void
        {
            if (auto* entries = list.getArray())
                for (auto& entry : *entries)
                    if (auto* object = entry.getDynamicObject())
                    {
                        for (auto* flag : auditionFlags)
                            if (object->hasProperty (flag))
                            {
                                found = true;

                                if (strip)
                                    object->removeProperty (flag);
                            }

                        self (object->getProperty ("return_entries"), self);
                    }
        };

        walk (chain.getProperty ("entries", {}), walk);
        return found;
    }

    /** Deep equality of chain values: numbers and booleans by value (an integer 3 equals a
        double 3.0), texts by text, arrays element by element, objects by their properties. */
    bool sameValue (const juce::var& a, const juce::var& b)
    {
        auto numeric = [] (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble() || v.isBool(); };

        // A boolean counts as a number, so true equals 1, but a number never equals a text: 3 and
        // "3" differ.
        if (numeric (a) || numeric (b))
            return numeric (a) && numeric (b) && (double) a == (double) b;

        if (a.isString() || b.isString())
            return a.isString() && b.isString() && a.toString() == b.toString();

        if (auto* arrayA = a.getArray())
        {
            auto* arrayB = b.getArray();

            if (arrayB == nullptr || arrayA->size() != arrayB->size())
                return false;

            for (int i = 0; i < arrayA->size(); ++i)
                if (! sameValue (arrayA->getReference (i), arrayB->getReference (i)))
                    return false;

            return true;
        }

        auto* objectA = a.getDynamicObject();
        auto* objectB = b.getDynamicObject();

        if (objectA == nullptr || objectB == nullptr)
            return objectA == objectB && a.isVoid() == b.isVoid();

        const auto& propsA = objectA->getProperties();
        const auto& propsB = objectB->getProperties();

        // With equal counts it is enough to look up A's names in B, since B then has no room for a
        // name that A lacks.
        if (propsA.size() != propsB.size())
            return false;

        for (int i = 0; i < propsA.size(); ++i)
            if (! propsB.contains (propsA.getName (i)) || ! sameValue (propsA.getValueAt (i), propsB[propsA.getName (i)]))
                return false;

        return true;
    }

    juce::String gestureKey (const juce::String& type, int occurrence, const juce::String& key)
    {
        // Type "eq", occurrence 2 and key "freq" give "p:eq#2.freq". The same key finds the open
        // gesture and its baseline.
        return "p:" + type + "#" + juce::String (occurrence) + "." + key;
    }

    /** The deadline has come when (int32) (now - due) >= 0, so that a deadline across the
        counter's wrap neither fires early nor is stepped over. */
    bool isDue (juce::uint32 now, juce::uint32 due)
    {
        // With now at 4294967290 and due at 100, just past the wrap, the difference reads as -106,
        // so the deadline has not come. This holds for distances below 2^31 ms, about 24 days.
        return (std::int32_t) (now - due) >= 0;
    }
}

juce::String DeviceChainView::reportPrefix() const
{
    // Without a port the prefix is empty, and callers take that as the sign to post nothing.
    const int port = host.getPort();
    return port > 0 ? "http://127.0.0.1:" + juce::String (port) : juce::String();
}

void DeviceChainView::commitEdited (const juce::var& chain, bool undoStep)
{
    using namespace device_chain_view_params_detail;

    // A held listen key stays audible: the stored chain goes without it, the sound with it.
    const bool held = auditionFlagsIn (chain, false);
    // The clone is needed because a plain var copy shares its objects: stripping the flags there
    // would also take them out of the chain that goes to the monitor below.
    auto stored = held ? chain.clone() : chain;

    if (held)
        auditionFlagsIn (stored, true);

    if (undoStep)
        host.commitChain (stored);
    else
        host.commitChainLive (stored);

    if (held)
        host.commitChainMonitorOnly (chain);
}

void DeviceChainView::openUserEdit (const juce::String& name)
{
    if (onBeginUndo != nullptr)
        onBeginUndo (name);
}

juce::String DeviceChainView::userEditName (const juce::String& type)
{
    if (type.isEmpty())
        return "edit devices";

    if (type == "plugin")
        return "edit plug-in";

    return "edit " + deviceLabel (type);
}

void DeviceChainView::reportParamTouched (const juce::String& type, int occurrence, const juce::String& key)
{
    // Occurrence 0 goes without a number: "eq.freq" for the first, "eq#1.freq" for the next.
    if (onParamTouched != nullptr)
        onParamTouched (nodeId, type + (occurrence > 0 ? "#" + juce::String (occurrence) : juce::String()) + "." + key);
}

bool DeviceChainView::isGestureOpen (const juce::String& key) const
{
    return std::any_of (openGestures.begin(), openGestures.end(), [&key] (const OpenGesture& g) { return g.key == key; });
}

// Expects `before` to be cloned ahead of the write, and `wasOpen` to be read ahead of noteGesture.
// Say a value goes from 1 to 2 and 3 live and is then committed at 3: the entry just read already
// holds 3 and would look unchanged, while the stored baseline still holds 1, so the edit is seen
// and reported.
juce::var DeviceChainView::gestureBaseline (const juce::String& gesture, bool wasOpen, bool commit, const juce::var& before)
{
    // What a gesture started from is the entry before its first write; a gesture that ends
    // (or a click with none open) compares with it, else with the entry just read.
    auto baseline = before;
    const auto found = gestureBaselines.find (gesture);
    // closeOpenGestures takes a gesture out of openGestures before it runs its close, so
    // isGestureOpen no longer finds it; closingGestures stands in for that.
    const bool carried = wasOpen || closingGestures;

    if (found != gestureBaselines.end())
    {
        if (commit && carried)
            baseline = found->second;

        // A baseline is dropped when its gesture ends, and also when it is left over from a
        // gesture no longer open, so that a new gesture does not compare with an old start.
        if (commit || ! carried)
            gestureBaselines.erase (found);
    }

    if (! commit && ! carried)
        gestureBaselines[gesture] = before;

    return baseline;
}

// Keeps at most one record per key. A live edit replaces the record, so its close carries the
// latest value; a commit just removes it.
void DeviceChainView::noteGesture (const juce::String& key, bool commit, std::function<void()> close,
                                   const juce::String& family, int occurrence)
{
    for (auto i = openGestures.size(); i-- > 0;)
        if (openGestures[i].key == key)
            openGestures.erase (openGestures.begin() + (std::ptrdiff_t) i);

    if (! commit)
        openGestures.push_back ({ key, family, occurrence, std::move (close) });
}

void DeviceChainView::closeOpenGestures (const std::function<bool (const OpenGesture&)>& pick)
{
    // The picked gestures are moved out before any close runs, because a close leads back into
    // noteGesture, which erases from openGestures and would upset a loop over it.
    std::vector<OpenGesture> picked, kept;

    for (auto& gesture : openGestures)
        (pick (gesture) ? picked : kept).push_back (std::move (gesture));

    openGestures = std::move (kept);

    // While this is set, closing edits keep their baseline, and editParam lets them through even
    // when edits are being refused.
    closingGestures = true;

    for (auto& gesture : picked)
        if (gesture.close != nullptr)
            gesture.close();

    closingGestures = false;
}

// Runs one parameter edit from start to end: clamp, gesture record, write, chain commit, hand-on
// to the host and report. A live call (commit false) stops short of the report; the committing
// call makes the undo step and posts the value if the entry differs from where the gesture began.
void DeviceChainView::editParam (const juce::String& type, int occurrence, const juce::String& key, double value, bool commit)
{
    using namespace device_chain_view_params_detail;

    // A value that is not finite is never written: it would reach the engine and the faces.
    if (! std::isfinite (value))
        return;

    const auto gesture = gestureKey (type, occurrence, key);

    if (const auto refusal = addRefusal != nullptr ? addRefusal() : juce::String(); refusal.isNotEmpty())
    {
        if (onStatus != nullptr)
            onStatus (refusal);

        // A refusal stops new edits, but a commit that ends a gesture already under way goes on,
        // since its live values are in the chain and still need their undo step.
        if (! commit || ! (closingGestures || isGestureOpen (gesture)))
            return;
    }

    // Kind 0 is clamped in double and so keeps its precision; other kinds pass through float. A
    // parameter without a clamp row is written as given.
    if (const auto* row = findDeviceParamClamp (type.toRawUTF8(), key.toRawUTF8()))
        value = row->kind == 0 ? juce::jlimit ((double) row->lo, (double) row->hi, value)
                               : (double) clampDeviceParam (*row, (float) value);

    // This has to be read before noteGesture, which adds the key on a live edit and removes it on
    // a commit.
    const bool wasOpen = isGestureOpen (gesture);
    // The close repeats this edit as a commit with the clamped value. The family is filled in for
    // the two band types alone, which lets rebuild keep a band's gesture while its band exists.
    noteGesture (gesture, commit, [this, type, occurrence, key, value] { editParam (type, occurrence, key, value, true); },
                 type == "eq" || type == "dynamic_eq" ? type : juce::String(), occurrence);
    reportParamTouched (type, occurrence, key);

    auto chain = host.chainAsSet();
    const bool hasEntries = chain.getProperty ("entries", {}).isArray();
    const bool returnDevice = isReturnDevice (type);
    const auto entry = returnDevice ? findChainEntry (chain, type, occurrence) : topLevelEntry (chain, type, occurrence);
    // The entry shares its object with the chain, which is how writeParam reaches the chain; the
    // state before the write therefore has to be a clone.
    const auto before = entry.clone();

    if (entry.isObject())
        writeParam (entry, key, value);

    const auto baseline = gestureBaseline (gesture, wasOpen, commit, before);

    // A chain without an entries array is not committed, though the value is still handed to the
    // host below.
    if (hasEntries)
        commitEdited (chain, commit);

    host.handOnParam (type, occurrence, key, value, commit);

    // A device that is not there, or an edit that left its entry as it was, is not reported.
    if (! commit || ! entry.isObject() || sameValue (entry, baseline))
        return;

    const auto prefix = reportPrefix();

    if (prefix.isEmpty())
        return;

    if (returnDevice)
    {
        // The value is sent with four decimals, so 0.5 goes out as 0.5000.
        host.post (prefix + "/api/device_param?device_type=" + type + "&occurrence=" + juce::String (occurrence)
                   + "&param=" + key + "&value=" + juce::String (value, 4));
        return;
    }

    const auto door = paramPersistDoor (nodeId, type, occurrence, key, value);
    host.post (prefix + "/api/" + door.verb + "?" + door.query);
}

// A text edit is a single step: it opens no gesture, has no live phase, and commits with its undo
// step at once. The caller supplies the finished report, which is posted when the entry exists and
// the host has a port.
void DeviceChainView::editParamString (const juce::String& type, int occurrence, const juce::String& key,
                                       const juce::String& text, const juce::String& report)
{
    using namespace device_chain_view_params_detail;

    if (const auto refusal = addRefusal != nullptr ? addRefusal() : juce::String(); refusal.isNotEmpty())
    {
        if (onStatus != nullptr)
            onStatus (refusal);

        return;
    }

    auto chain = host.chainAsSet();
    const auto entry = topLevelEntry (chain, type, occurrence);

    if (auto* object = entry.getDynamicObject())
        object->setProperty (key, text);

    if (chain.getProperty ("entries", {}).isArray())
        commitEdited (chain, true);

    if (entry.isObject() && host.getPort() > 0)
        host.post (report);
}

// The band number is the occurrence of its "eq" entry. A live change is heard at once and then
// waits in pendingEqQ; completeDueQEdits or flushPendingCoedits later turns it into a commit, so a
// run of small changes ends in one undo step.
void DeviceChainView::eqSetQ (int band, double q, bool commit)
{
    using namespace device_chain_view_params_detail;

    const auto gesture = "eqq:" + juce::String (band);
    const bool wasOpen = isGestureOpen (gesture);
    noteGesture (gesture, commit, [this, band, q] { eqSetQ (band, q, true); }, "eq", band);

    auto chain = host.chainAsSet();
    const auto entry = topLevelEntry (chain, "eq", band);
    const auto before = entry.clone();

    if (auto* object = entry.getDynamicObject())
        object->setProperty ("q", q);

    const auto baseline = gestureBaseline (gesture, wasOpen, commit, before);

    if (chain.getProperty ("entries", {}).isArray())
        commitEdited (chain, commit);

    if (commit)
    {
        if (entry.isObject() && ! sameValue (entry, baseline))
            if (const auto prefix = reportPrefix(); prefix.isNotEmpty())
                host.post (prefix + "/api/device_param?device_type=eq&occurrence=" + juce::String (band)
                           + "&param=q&value=" + juce::String (q, 4));
        return;
    }

    // There is one waiting slot for all bands, so another band's change is completed before the
    // slot is overwritten; otherwise that band would not get its undo step from here.
    if (pendingEqQ.band >= 0 && pendingEqQ.band != band)
        completeWaitingQ (false);

    // Each live change moves the deadline on: changes at 1000 and 1100 ms are committed once 1350
    // is reached.
    pendingEqQ = { band, q, millisecondCounter() + 250 };
}

// Works like eqSetQ, but leaves the clamp, the write and the report to editParam and adds the
// waiting slot of the dynamic EQ.
void DeviceChainView::dynEqSetQ (int band, double q, bool commit)
{
    noteGesture ("dq:" + juce::String (band), commit, [this, band, q] { dynEqSetQ (band, q, true); }, "dynamic_eq", band);
    editParam ("dynamic_eq", band, "q", q, commit);

    if (commit)
        return;

    if (pendingDynEqQ.band >= 0 && pendingDynEqQ.band != band)
        completeWaitingQ (true);

    pendingDynEqQ = { band, q, millisecondCounter() + 250 };
}

void DeviceChainView::completeWaitingQ (bool dynamicEq)
{
    auto& pending = dynamicEq ? pendingDynEqQ : pendingEqQ;

    if (pending.band < 0)
        return;

    // The slot is copied and then marked idle with band -1 before the commit, so a nested call
    // finds nothing waiting and does not commit the same change again.
    const auto waiting = pending;
    pending.band = -1;

    if (dynamicEq)
        dynEqSetQ (waiting.band, waiting.q, true);
    else
        eqSetQ (waiting.band, waiting.q, true);
}

// `now` has to come from the same counter as millisecondCounter(), which set the deadlines. The
// band is tested first because an idle slot still holds its old deadline.
void DeviceChainView::completeDueQEdits (juce::uint32 now)
{
    using namespace device_chain_view_params_detail;

    if (pendingEqQ.band >= 0 && isDue (now, pendingEqQ.due))
        completeWaitingQ (false);

    if (pendingDynEqQ.band >= 0 && isDue (now, pendingDynEqQ.due))
        completeWaitingQ (true);
}

void DeviceChainView::flushPendingCoedits()
{
    // The waiting Q changes go first: their commits remove their own gesture records, so
    // closeOpenGestures does not commit them a second time.
    completeWaitingQ (false);
    completeWaitingQ (true);
    closeOpenGestures ([] (const OpenGesture&) { return true; });

    for (auto* box : deviceBoxes)
        box->releaseHolds();
}

// Changes the monitored sound alone, with no undo step and no report.
void DeviceChainView::setLiveDeviceFlag (const juce::String& type, int occurrence, const juce::String& flag, bool on)
{
    using namespace device_chain_view_params_detail;

    auto chain = host.chainAsSet();

    if (! chain.getProperty ("entries", {}).isArray())
        return;

    if (auto* object = topLevelEntry (chain, type, occurrence).getDynamicObject())
    {
        // Off removes the property instead of storing false, because auditionFlagsIn looks for the
        // property and not its value; a stored false would still count as a held flag.
        if (on)
            object->setProperty (flag, true);
        else
            object->removeProperty (flag);
    }

    host.commitChainMonitorOnly (chain);
}
