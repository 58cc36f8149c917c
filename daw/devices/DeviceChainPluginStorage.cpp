/*
 * Holds a plug-in's device chain live in chainVar and as JSON text in the state tree, and keeps
 * the two in step. Loading converts older forms, takes the chain through setChain and only then
 * starts the watcher on the state. setChain copies a chain in and applies it to a prepared engine;
 * syncing or committing afterwards writes the text, plainly or as an undo step. Those writes raise
 * writingOwnState so that the watcher passes over them, while undo, redo and outside edits come
 * back through it into the rebuild methods. storedChainText keeps the last text seen, the base for
 * merging an undo into live changes.
 */
#include "DeviceChainPlugin.h"

#include "ChainJson.h"
#include "ChainOverrideState.h"
#include "ChainParams.h"
#include "ChainTargetEntry.h"
#include "DeviceChain.h"

#include "engine/model/Edit.h"
#include "engine/io/SafeParse.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

namespace chain_storage_detail
{
    /** The keys that only serve listening and ducking now, never stored. */
    static const char* const auditionKeys[] = { "listen", "delta", "listen_mid", "listen_side", "hits_s", "hits_q" };

    // Removes the keys in place. Copies of a juce::var share their objects, so a caller that must
    // keep the live chain intact passes entries of a clone.
    static void stripAuditionKeys (const juce::var& entries)
    {
        if (auto* list = entries.getArray())
            for (auto& entry : *list)
                if (auto* object = entry.getDynamicObject())
                {
                    for (auto* key : auditionKeys)
                        object->removeProperty (key);

                    // An entry without return_entries gives a void var here, whose getArray() is
                    // null, and the recursion ends.
                    stripAuditionKeys (object->getProperty ("return_entries"));
                }
    }

    /** A JSON object (JUCE counts arrays as objects too). */
    static bool isChainObject (const juce::var& v)
    {
        return v.getDynamicObject() != nullptr;
    }

    static juce::var emptyChain()
    {
        auto* chain = new juce::DynamicObject();
        chain->setProperty ("entries", juce::Array<juce::var>());
        return juce::var (chain);
    }

    /** Saves, sets and restores a flag, also when the scope is left by an exception. */
    struct FlagScope
    {
        // Nested scopes on one flag work because the old value is put back, not false:
        // commitChainUndoable holds writingOwnState while writeOwnChainText raises it again, and
        // it is still true after the inner scope.
        explicit FlagScope (bool& f) : flag (f), saved (f)  { flag = true; }
        ~FlagScope()                                        { flag = saved; }
        bool& flag;
        const bool saved;
    };
}

//==============================================================================
const juce::Identifier& DeviceChainPlugin::chainProp()  { static const juce::Identifier id ("pelChain");      return id; }
// This property sits inside the chain's JSON, not on the state tree. setChain stamps it with 2,
// and a load treats a lower or missing value as the older law.
const juce::Identifier& DeviceChainPlugin::eqLawProp()  { static const juce::Identifier id ("eq_law");        return id; }
const juce::Identifier& DeviceChainPlugin::autoProp()   { static const juce::Identifier id ("pelAutomation"); return id; }
const juce::Identifier& DeviceChainPlugin::modProp()    { static const juce::Identifier id ("pelModifiers");  return id; }

/** Watches the plug-in's own state for stored texts changed from outside. */
class DeviceChainPlugin::LaneWatcher : public juce::ValueTree::Listener
{
public:
    // JUCE ties a listener to the ValueTree object it was added to, not to the shared data, so the
    // watcher keeps its own handle for as long as it listens.
    LaneWatcher (DeviceChainPlugin& p, juce::ValueTree t) : plugin (p), tree (std::move (t))  { tree.addListener (this); }
    ~LaneWatcher() override                                                                    { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        // Listeners also hear changes in child trees, hence the comparison with the plug-in's own
        // node.
        if (plugin.writingOwnState || changed != plugin.state)
            return;

        if (property == autoProp())
            plugin.rebuildLanesFromState();
        else if (property == modProp())
            plugin.rebuildModifiersFromState();
        else if (property == chainoverrides::storedProp())
            restoreOverrides (plugin);
        else if (property == chainProp())
            plugin.rebuildChainFromState();
    }

    /** The overridden targets as the stored state lists them (at load, and when an undo or
        redo changed them). */
    static void restoreOverrides (DeviceChainPlugin& p)
    {
        // The list is built before the lock is taken, so the spin lock is held for the move and
        // not for reading the state. holdEngineLanes runs after the lock is released.
        auto stored = chainoverrides::storedTargets (p.state);
        {
            const juce::SpinLock::ScopedLockType lock (p.laneLock);
            p.overrides = std::move (stored);
        }

        p.holdEngineLanes();
    }

    DeviceChainPlugin& plugin;
    juce::ValueTree tree;
};

// Made and destroyed here, where the lane watcher is a complete type.
DeviceChainPlugin::DeviceChainPlugin (PluginCreationInfo info) : Plugin (info)
{
    loadStoredChain();
}

DeviceChainPlugin::~DeviceChainPlugin()
{
    // Withdraws the pointer that loadStoredChain published before anything else goes. The watcher
    // is removed before the feed stops, so a late state change cannot call into a half-destroyed
    // plug-in.
    meterIntake.store (nullptr, std::memory_order_release);
    scalarTimer.reset();
    laneWatcher.reset();
    feed.stop();
}

//==============================================================================
DeviceChainPlugin::ChainStepAction::ChainStepAction (juce::ValueTree stateTree, juce::String beforeText, juce::String afterText)
    : state (std::move (stateTree)), before (std::move (beforeText)), after (std::move (afterText))
{
}

// Points at the text a running step moves away from, and is null outside write(). ValueTree
// listeners run inside setProperty, so rebuildChainFromState can read it while the step is being
// written.
const juce::String*& DeviceChainPlugin::ChainStepAction::movingFrom()
{
    static const juce::String* current = nullptr;
    return current;
}

// Puts text into the state, with other as the text being left. Going from B back to A passes A and
// B, and rebaseUndoOntoLive then measures the step from B.
void DeviceChainPlugin::ChainStepAction::write (const juce::String& text, const juce::String& other)
{
    auto& moving = movingFrom();
    const auto* saved = moving;
    moving = &other;

    // Restores the slot on every way out, also when a listener throws; otherwise it would go on
    // pointing at a string that may be gone.
    struct Restore { const juce::String*& slot; const juce::String* value; ~Restore() { slot = value; } } restore { moving, saved };

    // The undo manager argument is null because this write is itself the body of an undoable
    // action. An empty text stands for no stored chain, so the property is removed.
    if (text.isNotEmpty())
        state.setProperty (chainProp(), text, nullptr);
    else
        state.removeProperty (chainProp(), nullptr);
}

//==============================================================================
void DeviceChainPlugin::loadStoredChain()
{
    // A stored text that is not an object is no chain; the converted chain is not written
    // back (the first later commit records it).
    messageThreadIdOnce();

    // Older chain forms are converted before the chain is taken; lanes and modulators that
    // address converted parameters follow them.
    juce::var converted;
    bool legacyEqLaw = false;
    std::vector<int> dynamicEqs, utilityMap, choruses;

    if (state.hasProperty (chainProp()))
        if (auto stored = tracktion::engine::safeParseJson (state[chainProp()].toString()); chain_storage_detail::isChainObject (stored))
        {
            // A chain with no eq_law reads as 0 and counts as legacy, as does 1; 2 and above do
            // not.
            legacyEqLaw = tracktion::engine::checked::toInt (stored.getProperty (eqLawProp(), 0)) < 2;
            convertLegacyEq (stored);
            convertLegacyClip (stored);
            convertLegacyOtt (stored);
            convertLegacyDuck (stored);
            dynamicEqs = convertLegacyDynamics (stored);
            utilityMap = convertLegacyStereo (stored);
            choruses = convertLegacyChorus (stored);
            setChain (stored);
            converted = stored;
        }

    rememberChainProp();
    loadStoredLanesAndModifiers (converted, legacyEqLaw, dynamicEqs, utilityMap, choruses);
    LaneWatcher::restoreOverrides (*this);
    restoreAssignedScalarParams();
    // Listening starts after the load, so state writes made while loading do not come back as
    // outside changes.
    laneWatcher = std::make_unique<LaneWatcher> (*this, state);
    meterIntake.store (&feedIntake, std::memory_order_release);
}

void DeviceChainPlugin::setChain (const juce::var& chain)
{
    using namespace chain_storage_detail;
    // Shares the old object without copying it. That is enough, since the next step gives chainVar
    // a new object and leaves the old one unchanged for the report.
    const auto before = chainVar;

    chainVar = chain.clone();
    stripDuckHits (chainVar);
    chainRevision.fetch_add (1, std::memory_order_relaxed);

    if (auto* object = chainVar.getDynamicObject())
        object->setProperty (eqLawProp(), 2);

    if (prepared.load())
    {
        // Taken before the new chain is applied, so that playback restarts only when a part's
        // latency differs, not on every parameter move.
        const auto signature = latencySignature();
        monitor.applyDeviceChain (chainToPlay(), false);

        if (latencySignature() != signature)
            edit.restartPlayback();
    }

    // Undo and redo report through their own observers.
    if (! rebuildingFromState && ! chainChangeUnreported)
        reportChainChange (before, chainVar);
}

void DeviceChainPlugin::setChainUnreported (const juce::var& chain)
{
    const chain_storage_detail::FlagScope unreported (chainChangeUnreported);
    setChain (chain);
}

juce::var DeviceChainPlugin::getChainVar() const
{
    return chain_storage_detail::isChainObject (chainVar) ? chainVar.clone() : monitor.getChain();
}

// The chain as the engine should hear it: chainVar itself, or a copy with the held hits written
// into the track ducks keyed from duckHitsStem. The hits go into the copy alone, so the chain that
// is stored and reported does not gain them here.
juce::var DeviceChainPlugin::chainToPlay() const
{
    using namespace chain_storage_detail;

    if (! duckHitsHeld || ! chain_storage_detail::isChainObject (chainVar))
        return chainVar;

    auto keyed = [this] (const juce::var& entry)
    {
        return isChainObject (entry) && isTrackDuck (entry) && entry.getProperty ("key_stem_id", {}).toString() == duckHitsStem;
    };

    auto* entries = chainVar.getProperty ("entries", {}).getArray();

    if (entries == nullptr || std::none_of (entries->begin(), entries->end(), keyed))
        return chainVar;

    auto copy = chainVar.clone();

    // The var from getProperty is a temporary, but copy shares its array and keeps it alive
    // through the loop. The array exists because the original's was checked above.
    for (auto& entry : *copy.getProperty ("entries", {}).getArray())
        if (keyed (entry))
        {
            entry.getDynamicObject()->setProperty ("hits_s", duckHitsS);
            entry.getDynamicObject()->setProperty ("hits_q", duckHitsQ);
        }

    return copy;
}

// Folds the latencies of the parts into one number in which their order counts. With two parts, 64
// and 0 samples give 64 * 1000003 = 64000192, while 0 and 64 give 64, so latency that moves
// between parts shows although the total stays the same.
std::int64_t DeviceChainPlugin::latencySignature() const
{
    auto& engine = const_cast<DeviceChain&> (monitor);
    std::uint64_t s = (std::uint64_t) (std::int64_t) engine.getLatencySamplesFor (0);

    // Unsigned arithmetic wraps like the signed form is meant to.
    for (int part = 1; part < monitorchain::kMaxParts; ++part)
        s = s * 1000003u + (std::uint64_t) (std::int64_t) engine.getLatencySamplesFor (part);

    return (std::int64_t) s;
}

//==============================================================================
juce::String DeviceChainPlugin::storedChainJson() const
{
    // An empty result tells the writers to remove the property.
    if (! chain_storage_detail::isChainObject (chainVar))
        return {};

    auto copy = chainVar.clone();
    chain_storage_detail::stripAuditionKeys (copy.getProperty ("entries", {}));
    return chainjson::oneLine (copy);
}

// Called after each write or rebuild here. If storedChainText fell behind the state, an undo with
// no step text of its own would be measured from the wrong base.
void DeviceChainPlugin::rememberChainProp()
{
    storedChainText = state.hasProperty (chainProp()) ? state[chainProp()].toString() : juce::String();
}

void DeviceChainPlugin::writeOwnChainText (const juce::String& text)
{
    const chain_storage_detail::FlagScope writing (writingOwnState);

    if (text.isNotEmpty())
        state.setProperty (chainProp(), text, nullptr);
    else
        state.removeProperty (chainProp(), nullptr);
}

void DeviceChainPlugin::syncChainProperty()
{
    // Records no undo step and, with the watcher held off, does not rebuild the chain.
    writeOwnChainText (storedChainJson());
    rememberChainProp();
}

void DeviceChainPlugin::commitChainUndoable()
{
    // perform() runs the action at once, so the watcher would rebuild the chain from the text just
    // made from it. A later undo or redo runs without this flag and does reach the watcher.
    const chain_storage_detail::FlagScope writing (writingOwnState);
    const auto before = state.hasProperty (chainProp()) ? state[chainProp()].toString() : juce::String();
    const auto after = storedChainJson();

    if (before != after)
    {
        // The undo manager owns the action from here on, also when it refuses it.
        auto* um = getUndoManager();
        const bool recorded = um != nullptr && ! um->isPerformingUndoRedo()
                              && um->perform (new ChainStepAction (state, before, after));

        // No manager, or one that refuses while it undoes: the text still goes in.
        if (! recorded)
            writeOwnChainText (after);
    }

    rememberChainProp();
}

void DeviceChainPlugin::setChainUndoable (const juce::var& chain)
{
    // Live changes may not be in the text yet. Storing them first makes the undo step start at the
    // chain as it stood just before this call, not at an older text.
    syncChainProperty();
    setChain (chain);
    commitChainUndoable();
}

void DeviceChainPlugin::setChainStep (const juce::var& chain)
{
    // A live gesture already stored its starting chain; anything else starts from now.
    if (liveStepOpen)
    {
        // No sync here: it would store the middle of the gesture as the step's start. If a drag
        // went from 0 to -6, undo has to return to 0.
        setChain (chain);
        commitChainUndoable();
        liveStepOpen = false;
        return;
    }

    syncChainProperty();
    setChain (chain);
    commitChainUndoable();
}

void DeviceChainPlugin::setChainParts (const juce::StringArray& parts)
{
    juce::StringArray kept;

    // Empty names are dropped, and so are names beyond kMaxParts - 1.
    for (auto& part : parts)
        if (part.isNotEmpty() && kept.size() < monitorchain::kMaxParts - 1)
            kept.add (part);

    if (kept == chainParts && monitor.getChainParts() == kept)
        return;

    chainParts = kept;
    monitor.setChainParts (kept);

    // Applies the same chain again under the new parts. Passing chainVar to setChain is fine, as
    // it is cloned before it is replaced.
    if (chain_storage_detail::isChainObject (chainVar))
        setChain (chainVar);
}

//==============================================================================
int DeviceChainPlugin::chainTypeCount (const juce::var& chain, const juce::String& type)
{
    int count = 0;

    if (auto* entries = chain.getProperty ("entries", {}).getArray())
        for (auto& entry : *entries)
            if (entry.getProperty ("type", {}).toString() == type)
                ++count;

    return count;
}

std::optional<float> DeviceChainPlugin::entryField (const juce::String& target) const
{
    const auto chain = chain_storage_detail::isChainObject (chainVar) ? chainVar : monitor.getChain();
    const auto stored = chaintarget::resolve (chain, target);

    if (! stored.entry.isObject())
        return std::nullopt;

    // NaN serves as the default, so a missing parameter and a stored value that is not finite both
    // end as nullopt.
    const double x = readParam (stored.entry, stored.key, std::numeric_limits<double>::quiet_NaN());
    return std::isfinite (x) ? std::optional<float> ((float) x) : std::nullopt;
}

//==============================================================================
juce::var DeviceChainPlugin::rebaseUndoOntoLive (const juce::var& live, const juce::var& target, const juce::String* from) const
{
    // A three-way merge: base is the text the step leaves, target the one it goes to, live the
    // chain as it plays. Say a step moved a frequency from 100 to 200 and a width was then changed
    // live to 0.5. Undo compares 200 with 100, writes 100 into the live chain and keeps the width
    // at 0.5.
    const auto base = tracktion::engine::safeParseJson (from != nullptr ? *from : storedChainText);

    if (! chain_storage_detail::isChainObject (base) || ! chain_storage_detail::isChainObject (live))
        return target;

    const bool stepKeepsShape = diffChainStructure (base, target).isEmpty();
    const bool liveKeepsShape = diffChainStructure (base, live).isEmpty();

    // With devices changed on both sides, positions no longer match up, so the step's target is
    // taken whole.
    if (! stepKeepsShape && ! liveKeepsShape)
        return target;

    if (stepKeepsShape)
    {
        // The step moved parameters only: move them on the live chain.
        auto work = live.clone();
        bool changed = false;

        diffChainParams (base, target, [&] (const juce::String& type, int n, const juce::String& key, double x)
        {
            // Entries are found by type and position among that type. If base has one delay and
            // live has two, the first may be another device, so parameters of that type are left
            // alone.
            if (! liveKeepsShape && chainTypeCount (live, type) != chainTypeCount (base, type))
                return;

            if (auto entry = findChainEntry (work, type, n); chain_storage_detail::isChainObject (entry))
            {
                writeParam (entry, key, x);
                changed = true;
            }
        });

        // If no parameter found its device, the target is taken as it stands, so that the step
        // still has its effect.
        return changed ? work : target;
    }

    // The step changed the structure; the live chain moved parameters only: keep them on
    // the devices of types whose count the step left alone.
    auto result = target.clone();

    diffChainParams (base, live, [&] (const juce::String& type, int n, const juce::String& key, double x)
    {
        if (chainTypeCount (target, type) == chainTypeCount (base, type))
            if (auto entry = findChainEntry (result, type, n); chain_storage_detail::isChainObject (entry))
                writeParam (entry, key, x);
    });

    return result;
}

// Takes the chain from the stored text after a change from outside. A missing property means an
// empty chain, whereas a text that is no chain object leaves chosen void and the live chain
// untouched.
void DeviceChainPlugin::rebuildChainFromState()
{
    const auto previous = chain_storage_detail::isChainObject (chainVar) ? chainVar.clone() : monitor.getChain();
    auto* um = getUndoManager();
    const bool undoRedo = um != nullptr && um->isPerformingUndoRedo();
    juce::var chosen;

    if (state.hasProperty (chainProp()))
    {
        const auto parsed = tracktion::engine::safeParseJson (state[chainProp()].toString());

        // Only undo and redo are merged with live changes; another outside edit replaces the chain
        // as written.
        if (chain_storage_detail::isChainObject (parsed))
            chosen = undoRedo ? rebaseUndoOntoLive (previous, parsed, ChainStepAction::movingFrom()) : parsed;
    }
    else
    {
        chosen = chain_storage_detail::emptyChain();
    }

    if (! chosen.isVoid())
    {
        {
            // Keeps setChain from reporting, since undo and redo tell their own observers below.
            // The scope ends before those run, so a chain change made by an observer is reported
            // as usual.
            const chain_storage_detail::FlagScope rebuilding (rebuildingFromState);
            setChain (chosen);
        }

        if (undoRedo)
        {
            if (onUndoStructureChange != nullptr)
                if (auto diff = diffChainStructure (previous, chainVar); ! diff.isEmpty())
                    onUndoStructureChange (diff);

            if (onUndoParamChange != nullptr)
                diffChainParams (previous, chainVar, onUndoParamChange);
        }
    }

    // Comes last because the merge above may still need the previous text as its base.
    rememberChainProp();
}

void DeviceChainPlugin::rebuildLanesFromState()
{
    if (state.hasProperty (autoProp()))
    {
        setAutomationFromVar (tracktion::engine::safeParseJson (state[autoProp()].toString()));
    }
    else
    {
        setAutomationFromVar ({});
    }

    // Runs after the lanes are replaced, so that values left by a removed lane give way to those
    // of the chain.
    settleLiveValuesToChain();
}

void DeviceChainPlugin::settleLiveValuesToChain()
{
    // A lane's last value stays in the live state until a chain is applied over it: a track
    // without a chain of its own gets the empty one's values (the fader at 0 dB).
    if (prepared.load())
        monitor.applyDeviceChain (chain_storage_detail::isChainObject (chainVar) ? chainToPlay()
                                                                                  : chain_storage_detail::emptyChain(), false);
}

void DeviceChainPlugin::rebuildModifiersFromState()
{
    if (state.hasProperty (modProp()))
    {
        setModifiersFromVar (tracktion::engine::safeParseJson (state[modProp()].toString()));
    }
    else
    {
        setModifiersFromVar ({});
    }

    // Without a chain object nothing is applied here, unlike settleLiveValuesToChain, which falls
    // back to the empty chain.
    if (prepared.load() && chain_storage_detail::isChainObject (chainVar))
        monitor.applyDeviceChain (chainToPlay(), false);
}

void DeviceChainPlugin::valueTreeChanged()
{
    // The stored texts come back through the lane watcher.
    Plugin::valueTreeChanged();
}

} // namespace tracktion::engine
