#include "daw/snapshot/SnapshotRecordCache.h"

#include "daw/app/Prefs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SnapshotDevicesChain.h"
#include "daw/snapshot/SnapshotSlots.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/devices/InputDevice.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/devices/OutputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/Identifiers.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/io/CheckedNumbers.h"

#include <cstring>

namespace te = tracktion::engine;

namespace snapshot_record_cache_detail
{
    /** Appends text and numbers to a context, each closed by a separator. */
    struct ContextText
    {
        std::string out;

        ContextText& add (const juce::String& s)    { out.append (s.toRawUTF8()); out += '\x1f'; return *this; }
        ContextText& add (const void* p)            { return add ((juce::int64) (juce::pointer_sized_int) p); }
        ContextText& add (bool b)                   { out += b ? '1' : '0'; out += '\x1f'; return *this; }
        ContextText& add (int i)                    { return add ((juce::int64) i); }
        ContextText& add (juce::int64 i)
        {
            char bytes[sizeof (juce::int64)];
            std::memcpy (bytes, &i, sizeof (juce::int64));
            out.append (bytes, sizeof (juce::int64));
            return *this;
        }
        ContextText& add (double d)
        {
            char bytes[sizeof (double)];
            std::memcpy (bytes, &d, sizeof (double));
            out.append (bytes, sizeof (double));
            return *this;
        }
        ContextText& add (float f)
        {
            char bytes[sizeof (float)];
            std::memcpy (bytes, &f, sizeof (float));
            out.append (bytes, sizeof (float));
            return *this;
        }
    };

    /** Every plug-in of the track as it plays now: where its parameter values are (automation
        and the plug-in's own editor move them with no change to the tree: the plug-in's count
        of moved values stands for them, and the values of those a modifier moves are read),
        program and latency. True when all of it stands while the list's count does: no value
        a modifier moves, no hosted plug-in (its program and latency move without it). */
    bool pluginsInto (ContextText& c, te::AudioTrack& track)
    {
        bool stands = true;

        // Whether a plug-in is on lies in its state, under the track's: not read here.
        for (auto* plugin : track.pluginList)
        {
            const int count = plugin->getNumAutomatableParameters();
            c.add (static_cast<const void*> (plugin)).add (count).add ((juce::int64) plugin->getValuesMovedStamp());

            if (plugin->getNumModulatedParameters() > 0)
            {
                stands = false;

                for (int i = 0; i < count; ++i)
                    if (auto param = plugin->getAutomatableParameter (i); param != nullptr && param->getNumModifiers() > 0)
                        c.add (i).add (param->getCurrentValue());
            }

            if (auto* hosted = dynamic_cast<te::ExternalPlugin*> (plugin))
            {
                stands = false;
                c.add (hosted->getCurrentProgram()).add (hosted->getLatencySeconds());
            }
        }

        return stands;
    }

    /** What the chain holds beside its stored state: its lanes as the engine plays them,
        the targets a hand holds and its modifiers. */
    void chainInto (ContextText& c, te::DeviceChainPlugin& chain)
    {
        // The engine's hand-overs count for the steps its entries run in (the EQ banks).
        c.add (chain.getChainRevision()).add (chain.getMonitor().chainApplyCount.load (std::memory_order_relaxed));
        c.add (chain.getChainParts().joinIntoString ("\x1e"));
        c.add (chain.overriddenTargets().joinIntoString ("\x1e"));
        c.out.append (te::json::oneLineText (chain.getModifiersVar()));
        c.out += '\x1f';
        c.out.append (te::json::oneLineText (chain.getAutomationLanesVar()));
        c.out += '\x1f';
    }

    /** Whether two values are the same to the byte once written: the same kind, and for a
        number the same bits (-0.0 and 0.0 are written apart). */
    bool sameExactly (const juce::var& a, const juce::var& b)
    {
        if (a.isDouble() || b.isDouble())
        {
            if (! a.isDouble() || ! b.isDouble())
                return false;

            const double x = a, y = b;
            return std::memcmp (&x, &y, sizeof (double)) == 0;
        }

        if (a.isString() || b.isString())
            return a.isString() && b.isString() && a.toString() == b.toString();

        if (a.isBool() || b.isBool())
            return a.isBool() && b.isBool() && (bool) a == (bool) b;

        if (a.isInt() || b.isInt())
            return a.isInt() && b.isInt() && (int) a == (int) b;

        if (a.isInt64() || b.isInt64())
            return a.isInt64() && b.isInt64() && (juce::int64) a == (juce::int64) b;

        if (a.isVoid() || b.isVoid())
            return a.isVoid() && b.isVoid();

        if (const auto* x = a.getArray())
        {
            const auto* y = b.getArray();

            if (y == nullptr || x->size() != y->size())
                return false;

            for (int i = 0; i < x->size(); ++i)
                if (! sameExactly (x->getReference (i), y->getReference (i)))
                    return false;

            return true;
        }

        return false;
    }

    const juce::Identifier& devicesKey()
    {
        static const juce::Identifier id ("devices");
        return id;
    }

    /** The settings and the plug-in a device row follows, written after its levels. */
    const std::array<juce::Identifier, 2>& rowTails()
    {
        static const std::array<juce::Identifier, 2> tails { juce::Identifier ("params"), juce::Identifier ("after_plugin") };
        return tails;
    }

    /** A device row as kept: every value carrying its text. */
    juce::var writtenRow (const juce::var& row)
    {
        auto* object = row.getDynamicObject();

        if (object == nullptr)
            return row;

        const auto& properties = object->getProperties();
        auto texts = std::make_shared<te::json::WrittenValues> ((size_t) properties.size());

        for (int i = 0; i < properties.size(); ++i)
            (*texts)[(size_t) i] = te::json::oneLineText (properties.getValueAt (i));

        return juce::var (new te::json::WrittenObject (properties, std::move (texts)));
    }

    /** The row of the chain's levels now, followed by the kept row's settings and the plug-in it
        follows, or the kept row itself when its levels are the same to the byte. Void when the
        rows are no longer the same device. */
    juce::var liveRow (const juce::var& keptRow, const juce::var& freshRow)
    {
        static const juce::Identifier typeId ("type"), occId ("occ");
        auto* was = keptRow.getDynamicObject();
        auto* row = freshRow.getDynamicObject();

        if (was == nullptr || row == nullptr || was->getProperty (typeId) != row->getProperty (typeId)
             || was->getProperty (occId) != row->getProperty (occId))
            return {};

        const auto& kept = was->getProperties();
        const auto& levels = row->getProperties();
        int tails = 0;

        for (const auto& tail : rowTails())
            if (kept.contains (tail))
                ++tails;

        bool same = kept.size() == levels.size() + tails;

        for (int i = 0; same && i < levels.size(); ++i)
            same = kept.getName (i) == levels.getName (i) && sameExactly (kept.getValueAt (i), levels.getValueAt (i));

        if (same)
            return keptRow;

        // The levels moved: written afresh, the kept tails with their texts.
        auto properties = levels;
        auto texts = std::make_shared<te::json::WrittenValues> ((size_t) (levels.size() + tails));
        const auto* written = dynamic_cast<const te::json::WrittenObject*> (was);
        const auto* keptTexts = written != nullptr ? written->writtenValues() : nullptr;

        for (const auto& tail : rowTails())
        {
            const int at = kept.indexOf (tail);

            if (at < 0)
                continue;

            properties.set (tail, kept.getValueAt (at));

            if (keptTexts != nullptr && (int) keptTexts->size() == kept.size())
                (*texts)[(size_t) properties.indexOf (tail)] = (*keptTexts)[(size_t) at];
        }

        return juce::var (new te::json::WrittenObject (properties, std::move (texts)));
    }

    /** The live part of a kept record's chain keys written into it: each device row as the
        chain's levels write it now, followed by what the kept row had after its levels (its
        settings and the plug-in it follows); the kept rows, and their texts, while their levels
        are the same. False when the rows are no longer the kept ones. */
    bool liveChainInto (juce::NamedValueSet& properties, const juce::Array<juce::Identifier>& chainKeys,
                        te::DeviceChainPlugin& chain)
    {
        const int at = properties.indexOf (devicesKey());

        if (at < 0 || ! chainKeys.contains (devicesKey()))
            return false;

        // Read every time: reading the levels is what keeps the chain's meters analysed.
        const auto fresh = chain.getDeviceLevelsVar();
        const auto kept = properties.getValueAt (at);
        const auto* keptRows = kept.getArray();
        const auto* freshRows = fresh.getArray();

        if (keptRows == nullptr || freshRows == nullptr || keptRows->size() != freshRows->size())
            return false;

        juce::Array<juce::var> rows;
        rows.ensureStorageAllocated (freshRows->size());
        bool moved = false;

        for (int i = 0; i < freshRows->size(); ++i)
        {
            auto row = liveRow (keptRows->getReference (i), freshRows->getReference (i));

            if (row.isVoid())
                return false;

            moved = moved || ! row.isObject() || row.getDynamicObject() != keptRows->getReference (i).getDynamicObject();
            rows.add (std::move (row));
        }

        // The rows carry their texts: the list itself is written afresh from them.
        if (moved)
            properties.set (devicesKey(), std::move (rows));

        return true;
    }

    /** The track's own properties that only its own record reads. */
    bool onlyItsOwn (const juce::Identifier& property)
    {
        return property == te::IDs::mute || property == te::IDs::solo || property == te::IDs::colour;
    }

    /** The audio track whose state holds the tree (the tree itself when it is one), or an
        invalid tree outside every audio track. */
    juce::ValueTree trackOf (juce::ValueTree tree)
    {
        while (tree.isValid() && ! tree.hasType (te::IDs::TRACK))
            tree = tree.getParent();

        return tree;
    }

    /** The transport's state (the playhead, written while playing; the loop): no record
        reads it. */
    bool inTransport (juce::ValueTree tree)
    {
        for (; tree.isValid(); tree = tree.getParent())
            if (tree.hasType (te::IDs::TRANSPORT))
                return true;

        return false;
    }

    juce::int64 idOf (const juce::ValueTree& track)
    {
        return tracktion::engine::checked::toInt64 (track.getProperty (te::IDs::id));
    }
}

namespace snapshotcache
{
    using namespace snapshot_record_cache_detail;

    InputSummary::InputSummary (te::Edit& edit)
    {
        const auto feeds = [this] (char list, int place, te::InputDeviceInstance& input)
        {
            const auto name = input.owner.getName();

            for (auto* destination : input.getDestinations())
            {
                ContextText c;
                c.out += list;
                c.add (place).add (name).add (input.isMidi()).add ((int) input.owner.getMonitorMode());
                c.add ((int) destination->targetIndex.get()).add ((bool) destination->recordEnabled.get());
                c.add ((int) destination->quorvelMonitorMode.get());
                perTrack[destination->getTargetID().getRawID()].append (c.out);
            }
        };

        int place = 0;

        if (auto* context = edit.getTransport().getCurrentPlaybackContext())
            for (auto* input : context->getAllInputs())
                feeds ('p', place++, *input);

        place = 0;

        for (auto* input : edit.getEditInputDevices().getAllInputs())
            feeds ('e', place++, *input);
    }

    const std::string& InputSummary::of (const te::AudioTrack& track) const
    {
        const auto found = perTrack.find (track.itemID.getRawID());
        return found != perTrack.end() ? found->second : none;
    }

    const std::string& PluginParts::of (te::AudioTrack& track)
    {
        auto& list = track.pluginList;
        // Read before the plug-ins: a step during the walk leaves the part to be read again.
        const auto stamp = list.getValuesMovedStamp();
        auto& part = parts[track.itemID.getRawID()];

        if (part.list == &list && part.stamp == stamp && part.stands)
            return part.text;

        ContextText c;
        part.stands = pluginsInto (c, track);
        part.list = &list;
        part.stamp = stamp;
        part.text = std::move (c.out);
        return part.text;
    }

    std::string recordContext (te::AudioTrack& track, int index, te::DeviceChainPlugin* chain,
                               const void* selectedClipHere, bool implicitArm, const InputSummary& inputs,
                               PluginParts* plugins)
    {
        auto& edit = track.edit;
        ContextText c;
        c.out.reserve (256);
        c.add (index).add (static_cast<const void*> (chain)).add (selectedClipHere).add (implicitArm);

        // The inputs, arms and monitoring as the edit has them now, and the monitoring asked for
        // where no input says. The MIDI output's name is the track's stored output and the
        // devices begin() compares.
        c.out.append (inputs.of (track));
        c.add (dawprefs::live().inputMonitorMode);
        const auto* owner = dawsession::freezeOwner (track);
        c.add (owner != nullptr ? owner->getName() : juce::String()).add (track.isFrozen (te::FreezeType::anyFreeze));

        if (plugins != nullptr)
            c.out.append (plugins->of (track));
        else
            pluginsInto (c, track);

        if (chain != nullptr)
            chainInto (c, *chain);

        return std::move (c.out);
    }

    RecordCache::~RecordCache()
    {
        clear();
        undoWatch.stop();
    }

    void RecordCache::UndoWatch::stop()
    {
        // The undo manager is the edit's: gone with it.
        if (undo != nullptr && edit.get() != nullptr)
            undo->removeChangeListener (this);

        undo = nullptr;
        edit = nullptr;
        kept = juce::var();
        moved = true;
    }

    juce::var RecordCache::undoPart (te::Edit& edit, const std::function<juce::var()>& make)
    {
        auto& undo = edit.getUndoManager();

        if (undoWatch.edit.get() != &edit || undoWatch.undo != &undo)
        {
            undoWatch.stop();
            undoWatch.edit = &edit;
            undoWatch.undo = &undo;
            undo.addChangeListener (&undoWatch);
        }

        // Delivered now: a step done just before this snapshot is heard by it.
        undo.dispatchPendingMessages();
        const auto newest = undo.getUndoDescription();

        if (undoWatch.moved || undoWatch.kept.isVoid() || newest != undoWatch.keptNewest)
        {
            undoWatch.kept = make();
            undoWatch.keptNewest = newest;
            undoWatch.moved = false;
        }

        return undoWatch.kept;
    }

    void RecordCache::clear()
    {
        if (watched.isValid())
            watched.removeListener (this);

        watched = {};
        watchedEdit = nullptr;
        entries.clear();
        trackStamps.clear();
        plugins.clear();
        ++editStamp;
    }

    void RecordCache::begin (te::Edit& edit, const std::map<int, juce::String>& returnIds,
                             const juce::StringArray& quarantine, const juce::StringArray& lostFiles)
    {
        if (watchedEdit != &edit || watched != edit.state)
        {
            clear();
            watched = edit.state;
            watchedEdit = &edit;
            watched.addListener (this);
        }

        // The output devices a track's MIDI output is named from.
        auto& devices = edit.engine.getDeviceManager();
        juce::String outputs;

        if (auto* midiOut = devices.getDefaultMidiOutDevice())
            outputs << midiOut->getName();

        for (int i = 0; i < devices.getNumOutputDevices(); ++i)
            if (auto* device = devices.getOutputDeviceAt (i))
                outputs << '\x1f' << (device->isMidi() ? "m" : "a") << device->getName();

        if (editStamp != editStampSeen || returnIds != returnIdsSeen || quarantine != quarantineSeen
             || lostFiles != lostFilesSeen || outputs != outputDevicesSeen)
        {
            outputDevicesSeen = outputs;
            entries.clear();
            editStampSeen = editStamp;
            returnIdsSeen = returnIds;
            quarantineSeen = quarantine;
            lostFilesSeen = lostFiles;
        }
    }

    juce::uint64 RecordCache::trackStamp (juce::int64 id) const
    {
        const auto found = trackStamps.find (id);
        return found != trackStamps.end() ? found->second : 0;
    }

    juce::uint64 RecordCache::stampOf (te::AudioTrack& track) const
    {
        return trackStamp (track.itemID.getRawID());
    }

    juce::var RecordCache::find (te::AudioTrack& track, const std::string& context, te::DeviceChainPlugin* chain,
                                 int& selectedClipIndex)
    {
        const auto found = entries.find (track.itemID.getRawID());

        if (found == entries.end())
            return {};

        auto& e = found->second;

        if (e.track != &track || e.stamp != stampOf (track) || e.context != context || editStamp != editStampSeen)
            return {};

        auto* record = new te::json::WrittenObject (e.properties, e.texts);
        juce::var result (record);
        auto& properties = record->getProperties();

        // The chain's part carries no kept text: its device rows take their levels as they are
        // now; the rest follows the chain's revision and its engine's hand-overs.
        // A chain whose rows or keys are no longer the kept record's is built again.
        if (chain != nullptr || ! e.chainKeys.isEmpty())
            if (chain == nullptr || ! liveChainInto (properties, e.chainKeys, *chain))
                return {};

        const auto slots = editsnapshot::clipSlotRecords (track);

        if (slots.isVoid() == e.slots)
            return {};

        if (e.slots)
            properties.set ("clip_slots", slots);

        selectedClipIndex = e.selectedClipIndex;
        ++recordsKept;
        return result;
    }

    juce::var RecordCache::store (te::AudioTrack& track, juce::uint64 stamp, std::string context, const juce::var& record,
                                  const juce::Array<juce::Identifier>& chainKeys, int selectedClipIndex)
    {
        ++recordsBuilt;
        auto* built = record.getDynamicObject();

        if (built == nullptr)
            return record;

        static const juce::Identifier slotsId ("clip_slots");
        const auto& properties = built->getProperties();
        auto texts = std::make_shared<te::json::WrittenValues> ((size_t) properties.size());

        // The chain's keys are kept while the chain's revision and hand-overs are; its device
        // rows carry their own texts, the levels of a kept one being compared each time.
        for (int i = 0; i < properties.size(); ++i)
        {
            const auto name = properties.getName (i);

            if (name == devicesKey() && chainKeys.contains (name))
            {
                if (auto* rows = properties.getValueAt (i).getArray())
                    for (auto& row : *rows)
                        row = writtenRow (row);
            }
            else if (name != slotsId)
            {
                (*texts)[(size_t) i] = te::json::oneLineText (properties.getValueAt (i));
            }
        }

        juce::var listed (new te::json::WrittenObject (properties, texts));

        // A tree changed while the records were built: this one is not kept.
        if (editStamp != editStampSeen)
            return listed;

        auto& e = entries[track.itemID.getRawID()];
        e.track = &track;
        e.stamp = stamp;
        e.context = std::move (context);
        e.properties = properties;
        e.texts = std::move (texts);
        e.chainKeys = chainKeys;
        e.slots = properties.contains (slotsId);
        e.selectedClipIndex = selectedClipIndex;
        return listed;
    }

    void RecordCache::changedUnder (const juce::ValueTree& tree, const juce::Identifier* ownProperty)
    {
        const auto track = trackOf (tree);

        if (! track.isValid())
        {
            if (! inTransport (tree))
                ++editStamp;

            return;
        }

        ++trackStamps[idOf (track)];

        // A track's name, kind or routing is read by other records (outputs, freeze owners,
        // keys, groups): anything but what only its own record reads counts for all.
        if (ownProperty != nullptr && track == tree && ! onlyItsOwn (*ownProperty))
            ++editStamp;
    }

    void RecordCache::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        changedUnder (tree, &property);
    }

    void RecordCache::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
    {
        if (child.hasType (te::IDs::TRACK))
            ++editStamp;

        changedUnder (parent, nullptr);
    }

    void RecordCache::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
    {
        if (child.hasType (te::IDs::TRACK))
            ++editStamp;

        changedUnder (parent, nullptr);
    }

    void RecordCache::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
    {
        changedUnder (parent, nullptr);
    }

    void RecordCache::valueTreeRedirected (juce::ValueTree&)
    {
        ++editStamp;
    }
}
