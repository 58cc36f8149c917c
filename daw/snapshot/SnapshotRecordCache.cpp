#include "daw/snapshot/SnapshotRecordCache.h"

#include "daw/devices/MonitorChainPlugin.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SnapshotDevicesChain.h"
#include "daw/snapshot/SnapshotSlots.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/devices/OutputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/Identifiers.h"
#include "engine/plugins/ExternalPlugin.h"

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
        ContextText& add (juce::int64 i)            { out.append (std::to_string (i)); out += '\x1f'; return *this; }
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

    /** Every plug-in of the track as it plays now: its current parameter values (automation
        and the plug-in's own editor move them with no change to the tree), program and
        latency. */
    void pluginsInto (ContextText& c, te::AudioTrack& track)
    {
        // Whether a plug-in is on lies in its state, under the track's: not read here.
        for (auto* plugin : track.pluginList)
        {
            const auto params = plugin->getAutomatableParameters();
            c.add (static_cast<const void*> (plugin)).add (params.size());

            for (auto* param : params)
                c.add (param->getCurrentValue());

            if (auto* hosted = dynamic_cast<te::ExternalPlugin*> (plugin))
                c.add (hosted->getCurrentProgram()).add (hosted->getLatencySeconds());
        }
    }

    /** What the chain holds beside its stored state: its lanes as the engine plays them,
        the targets a hand holds and its modifiers. */
    void chainInto (ContextText& c, te::MonitorChainPlugin& chain)
    {
        c.add (chain.getChainRevision()).add (chain.getChainParts().joinIntoString ("\x1e"));
        c.add (chain.overriddenTargets().joinIntoString ("\x1e"));
        c.out.append (te::json::oneLineText (chain.getModifiersVar()));
        c.out += '\x1f';
        c.out.append (te::json::oneLineText (chain.getAutomationLanesVar()));
        c.out += '\x1f';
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
        return (juce::int64) track.getProperty (te::IDs::id);
    }
}

namespace snapshotcache
{
    using namespace snapshot_record_cache_detail;

    std::string recordContext (te::AudioTrack& track, int index, te::MonitorChainPlugin* chain,
                               const void* selectedClipHere, bool implicitArm)
    {
        auto& edit = track.edit;
        ContextText c;
        c.out.reserve (256);
        c.add (index).add (static_cast<const void*> (chain)).add (selectedClipHere).add (implicitArm);

        // The inputs, arms and freeze as the edit answers them now.
        c.add (dawsession::trackMonitorDestinations (edit, track).isEmpty()).add (dawsession::trackMonitorMode (edit, track));
        c.add (dawsession::trackMidiInputName (edit, track)).add (dawsession::trackInputName (edit, track));
        // The MIDI output's name is the track's stored output and the devices begin() compares.
        c.add (dawsession::isTrackMidiArmed (edit, track));
        auto* input = edit.getEditInputDevices().getInputInstance (track, 0);
        c.add (input != nullptr && input->isRecordingEnabled (track.itemID));
        const auto* owner = dawsession::freezeOwner (track);
        c.add (owner != nullptr ? owner->getName() : juce::String()).add (track.isFrozen (te::FreezeType::anyFreeze));

        pluginsInto (c, track);

        if (chain != nullptr)
            chainInto (c, *chain);

        return std::move (c.out);
    }

    RecordCache::~RecordCache()
    {
        clear();
    }

    void RecordCache::clear()
    {
        if (watched.isValid())
            watched.removeListener (this);

        watched = {};
        watchedEdit = nullptr;
        entries.clear();
        trackStamps.clear();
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

    juce::var RecordCache::find (te::AudioTrack& track, const std::string& context, te::MonitorChainPlugin* chain,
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

        // The live keys are written afresh in their places; they carry no kept text. A
        // chain that now writes other keys than the kept record holds is built again.
        if (chain != nullptr || ! e.chainKeys.isEmpty())
        {
            juce::DynamicObject part;

            if (chain != nullptr)
                editsnapshot::chainRecordsInto (part, track, *chain);

            const auto& fresh = part.getProperties();

            if (fresh.size() != e.chainKeys.size())
                return {};

            for (int i = 0; i < fresh.size(); ++i)
                if (fresh.getName (i) != e.chainKeys.getReference (i))
                    return {};

            for (int i = 0; i < fresh.size(); ++i)
                properties.set (fresh.getName (i), fresh.getValueAt (i));
        }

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

        for (int i = 0; i < properties.size(); ++i)
        {
            const auto name = properties.getName (i);

            if (name != slotsId && ! chainKeys.contains (name))
                (*texts)[(size_t) i] = te::json::oneLineText (properties.getValueAt (i));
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
