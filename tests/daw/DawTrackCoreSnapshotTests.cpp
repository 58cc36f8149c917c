// Taking a whole track as a value record and building it again: a rich track comes back
// equal in everything the record holds, with ids of its own.
#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "daw/devices/RackNames.h"
#include "daw/export/DawDetachedRender.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackSnapshot.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/EditFixture.h"

#include <set>

namespace
{
    namespace te = tracktion::engine;
    using Snapshot = dawsession::TrackSnapshot;

    /** The tree without the ids of its items and of the items it links to. */
    juce::ValueTree withoutIdsForSnapshotTests (const juce::ValueTree& v)
    {
        // The list covers a node's own id and the properties that point at other nodes by id. A
        // restored copy gets new ids, so a property left in here would make two otherwise equal
        // trees compare as different.
        static const juce::Identifier ids[] = { "id", "rackType", "targetID", "sidechainSourceID", "pluginID",
                                                "trackID", "clipID", "src", "dst", "sourceID", "destID", "parentID" };
        // A ValueTree is a handle to shared data, so stripping v itself would take the ids out of
        // the live track or record being compared.
        auto copy = v.createCopy();
        // Held in a std::function so that the lambda can call itself for the children. Passing t
        // by value copies just the handle, so the removals still land in the copied tree.
        std::function<void (juce::ValueTree)> strip = [&] (juce::ValueTree t)
        {
            for (auto& id : ids)
                t.removeProperty (id, nullptr);
            for (auto c : t)
                strip (c);
        };
        strip (copy);
        return copy;
    }

    // Compares position by position, so the same trees in another order count as different. The
    // size check comes first because the loop indexes both arrays by a's size.
    bool sameTreesForSnapshotTests (const juce::Array<juce::ValueTree>& a, const juce::Array<juce::ValueTree>& b)
    {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (! withoutIdsForSnapshotTests (a[i]).isEquivalentTo (withoutIdsForSnapshotTests (b[i])))
                return false;
        return true;
    }

    // Gathers the ids of a node and of its whole subtree as text. The root is walked too, so a
    // track's own id is in the set along with those of its clips and plug-ins.
    std::set<juce::String> itemIdsOf (const juce::ValueTree& v)
    {
        std::set<juce::String> out;
        std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& t)
        {
            // The id of a MAP node is left out, so two tracks may carry the same value there
            // without it counting as a shared item.
            if (t.hasProperty ("id") && ! t.hasType ("MAP"))
                out.insert (t["id"].toString());
            for (auto c : t)
                walk (c);
        };
        walk (v);
        return out;
    }

    // Gives every test an edit with a return track on bus 1 and a track called Source with its
    // device chain. Tests then either call fillSource for the full set of contents or add just the
    // few plug-ins they need.
    class DawTrackCoreSnapshot : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            qtest::EditTest::SetUp();
            dawsession::registerNativeNodes (*engine);
            auto gain = hosted_test::describeTestPlugin (*engine, "QTestGain");
            // A fatal failure in SetUp keeps the test body from running, and it also stops here
            // before the empty optional is read on the next line.
            ASSERT_TRUE (gain.has_value());
            effect = *gain;

            // This return makes bus 1 a bus that leads somewhere: a send to it is recorded under
            // the return's name without the prefix, "B". Bus 7, used later, has no such track.
            auto* ret = dawsession::addBlankAudioTrack (*edit, "return:B", nullptr);
            ASSERT_NE (ret, nullptr);
            auto p = make (te::AuxReturnPlugin::xmlTypeName);
            dynamic_cast<te::AuxReturnPlugin&> (*p).setBusNumber (1);
            ret->pluginList.insertPlugin (p, 0);

            // The chain plug-in comes back through the second pointer. Both source and head are
            // plain pointers to objects the edit owns, so a test that deletes the track must not
            // use them afterwards.
            source = dawsession::addBlankAudioTrack (*edit, "Source", &head);
            ASSERT_NE (head, nullptr);
        }

        // The plug-in is created but stands in no track yet. The returned reference keeps it alive
        // until a caller inserts it or lets it go.
        te::Plugin::Ptr make (const char* type)     { return edit->getPluginCache().createNewPlugin (type, {}); }

        static juce::var object (std::initializer_list<std::pair<const char*, juce::var>> props)
        {
            // DynamicObject is reference counted, and the var made at the end takes hold of it, so
            // it needs no delete.
            auto* o = new juce::DynamicObject();
            for (auto& [k, v] : props)
                o->setProperty (k, v);
            return juce::var (o);
        }

        // The index decides which side of the fader the send is on. Passing the volume plug-in's
        // index pushes that plug-in one place down and leaves the send directly before it; passing
        // the list's size puts the send last.
        te::AuxSendPlugin& addSend (te::AudioTrack& t, int bus, int index)
        {
            auto p = make (te::AuxSendPlugin::xmlTypeName);
            auto& send = dynamic_cast<te::AuxSendPlugin&> (*p);
            send.setBusNumber (bus);
            send.setGainDb (-6.0f);
            t.pluginList.insertPlugin (p, index);
            return send;
        }

        // The single note gives the clip contents, so comparing clip trees also covers what lies
        // inside them. The plain pointer stays valid after the local reference goes, because the
        // track's clip list holds the clip.
        te::MidiClip* addMidi (te::AudioTrack& t, double start, double end)
        {
            auto clip = t.insertMIDIClip ("Part", { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });
            clip->getSequence().addNote (60, te::BeatPosition::fromBeats (0.0), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
            return clip.get();
        }

        /** The rich track the record is built for. */
        void fillSource()
        {
            addMidi (*source, 0.0, 2.0);
            addMidi (*source, 4.0, 6.0);

            auto& slots = source->getClipSlotList();
            slots.ensureNumberOfSlots (4);
            // A slot clip is inserted from a state, so a third clip is made on the timeline just
            // to copy its state and is then taken off again. It starts at 8 s, behind the other
            // two, which is why getLast finds it. Left in place, it would make three timeline
            // clips where the test expects two.
            auto state = addMidi (*source, 8.0, 9.0)->state.createCopy();
            source->getClips().getLast()->removeFromParent();
            slots.getSlot (3)->insertClipWithState (state);

            // The positions are counted from the chain: the hosted plug-in goes to h + 1 and the
            // two rack instances to h + 2 and h + 3, so all three stand behind it. Both instances
            // share one rack type, which lets the test tell three plug-in states from one recorded
            // rack.
            const int h = source->pluginList.indexOf (head);
            hosted = hosted_test::host (*edit, *source, effect, h + 1);
            ASSERT_NE (hosted, nullptr);
            rack = edit->getRackList().addNewRackType();
            rack->setName ("Verbs");
            source->pluginList.insertPlugin (te::RackInstance::create (*rack), h + 2);
            source->pluginList.insertPlugin (te::RackInstance::create (*rack), h + 3);

            // The second entry names the hosted plug-in by its id, so the plug-in has to exist
            // before the chain is set. Restoring must replace that text with the id of the new
            // plug-in, or the eq would follow a plug-in on the source track.
            head->setChain (object ({ { "entries", juce::Array<juce::var> {
                object ({ { "type", "comp" } }),
                object ({ { "type", "eq" }, { "after", hosted->itemID.toString() } }) } } }));
            head->syncChainProperty();
            head->setAutomationFromVar (juce::Array<juce::var> { object ({ { "param", "gain.gain_db" },
                { "points", juce::Array<juce::var> { object ({ { "t_s", 0.5 }, { "value", -3.0 }, { "curve", 0.0 } }) } } }) });
            head->commitLanesToState (true);
            head->setModifiersFromVar (juce::Array<juce::var> { object ({ { "kind", "lfo" }, { "target", "gain.gain_db" } }) });
            head->commitModifiersToState();
            // The delay is kept to two decimals, so 0.006 becomes 0.01. A delay that stayed at
            // zero would compare equal even if restoring lost it.
            head->setTrackDelayMs (0.006, nullptr);
            // Called once the hosted plug-in is in the list and the chain names it, since a tail
            // follows the plug-in that an entry's after points to.
            dawsession::syncChainTails (source->pluginList, head, true);

            addSend (*source, 1, source->pluginList.indexOf (source->getVolumePlugin()));
            addSend (*source, 7, source->pluginList.size());    // bus 7 has no return

            auto* volume = source->getVolumePlugin();
            volume->setVolumeDb (-4.5f);
            volume->setPan (0.25f);
            // Volume gets two points and pan one, with different times and values, so swapped
            // curves would show. The 0.3 on the second point checks that the bend is carried and
            // not just time and value.
            volume->volParam->getCurve().addPoint (te::TimePosition::fromSeconds (1.0), 0.5f, 0.0f, nullptr);
            volume->volParam->getCurve().addPoint (te::TimePosition::fromSeconds (2.0), 0.7f, 0.3f, nullptr);
            volume->panParam->getCurve().addPoint (te::TimePosition::fromSeconds (1.5), -0.5f, 0.0f, nullptr);

            source->state.setProperty (storedids::outputTarget, "track:" + track (0).getName(), nullptr);
            source->setColour (juce::Colour (0xff336699));
            source->setMute (true);
            source->setSolo (true);
            dawsession::setTrackKeepsLatency (*source, false, nullptr);
            source->state.setProperty (storedids::trackKind, "audio", nullptr);
        }

        // Compares two records field by field with the ids taken out of the trees. Name and chain
        // are left to the test body, because a copy has a name of its own and its chain holds the
        // new ids as text. A fatal assertion in here ends this helper and not the calling test.
        static void expectSameRecord (const Snapshot& a, const Snapshot& b)
        {
            EXPECT_TRUE (sameTreesForSnapshotTests (a.clips, b.clips));
            EXPECT_FLOAT_EQ (a.volumeDb, b.volumeDb);
            EXPECT_FLOAT_EQ (a.pan, b.pan);
            EXPECT_EQ (a.colour, b.colour);
            EXPECT_TRUE (sameTreesForSnapshotTests (a.pluginStates, b.pluginStates));
            // Just the number is compared, because the copy's rack type gets a different name and
            // so its tree cannot equal the source's.
            EXPECT_EQ (a.racks.size(), b.racks.size());
            EXPECT_EQ (a.kind, b.kind);
            // Fatal, because the loop below reads b.slots with indices taken from a.slots.
            ASSERT_EQ (a.slots.size(), b.slots.size());
            for (size_t i = 0; i < a.slots.size(); ++i)
            {
                EXPECT_EQ (a.slots[i].index, b.slots[i].index);
                EXPECT_TRUE (withoutIdsForSnapshotTests (a.slots[i].clip).isEquivalentTo (withoutIdsForSnapshotTests (b.slots[i].clip)));
            }
            EXPECT_EQ (a.muted, b.muted);
            EXPECT_EQ (a.soloed, b.soloed);
            EXPECT_EQ (a.keepsLatency, b.keepsLatency);
            // Compared as JSON text, since two vars that hold separate objects are equal only when
            // they point to the same object. The text compares contents, including the order of
            // the properties.
            EXPECT_EQ (juce::JSON::toString (a.lanes), juce::JSON::toString (b.lanes));
            EXPECT_EQ (juce::JSON::toString (a.modifiers), juce::JSON::toString (b.modifiers));
            EXPECT_DOUBLE_EQ (a.trackDelayMs, b.trackDelayMs);
            EXPECT_EQ (a.outputTarget, b.outputTarget);

            auto sameCurve = [] (const std::vector<Snapshot::CurvePoint>& x, const std::vector<Snapshot::CurvePoint>& y)
            {
                if (x.size() != y.size())
                    return false;
                // Times may differ by up to 1e-9 s, which leaves room for rounding in time
                // conversions. Value and curve are carried over unchanged and must match exactly.
                for (size_t i = 0; i < x.size(); ++i)
                    if (std::abs (x[i].timeSeconds - y[i].timeSeconds) > 1e-9 || x[i].value != y[i].value || x[i].curve != y[i].curve)
                        return false;
                return true;
            };
            EXPECT_TRUE (sameCurve (a.panCurve, b.panCurve));
            EXPECT_TRUE (sameCurve (a.volumeCurve, b.volumeCurve));

            ASSERT_EQ (a.sends.size(), b.sends.size());
            for (size_t i = 0; i < a.sends.size(); ++i)
            {
                EXPECT_EQ (a.sends[i].returnId, b.sends[i].returnId);
                EXPECT_EQ (a.sends[i].preFader, b.sends[i].preFader);
                EXPECT_TRUE (withoutIdsForSnapshotTests (a.sends[i].state).isEquivalentTo (withoutIdsForSnapshotTests (b.sends[i].state)));
            }
        }

        // These three point to objects that the edit owns. The rack is a counted reference and
        // keeps its type alive by itself.
        te::AudioTrack* source = nullptr;
        te::DeviceChainPlugin* head = nullptr;
        te::ExternalPlugin* hosted = nullptr;
        te::RackType::Ptr rack;
        juce::PluginDescription effect;
    };
}

// Takes a record of the full track, restores it beside the source, records the copy and compares
// the two records. What the records cannot show is then checked on the live tracks: fresh ids, a
// separate rack type, the slot layout and the links between chain, tail and send.
TEST_F (DawTrackCoreSnapshot, ARichTrackComesBackEqualWithIdsOfItsOwn)
{
    fillSource();
    // The first call is made for its side effect: it brings the plug-ins' states up to date before
    // sourceState is copied. Without it, the later check that recording changes nothing would see
    // that update as a change.
    dawsession::snapshotTrack (*source);   // the plug-ins' states flushed once
    const auto sourceState = source->state.createCopy();
    // Copied before restoring, to prove further down that the shared-looking rack of the source
    // was not renamed or altered by the copy.
    const auto rackState = rack->state.createCopy();
    const auto snap = dawsession::snapshotTrack (*source);

    ASSERT_EQ (snap.clips.size(), 2);
    // Three of the source's four slots are empty, and the record holds the filled one alone,
    // together with its index.
    ASSERT_EQ (snap.slots.size(), 1u);
    EXPECT_EQ (snap.slots[0].index, 3);
    EXPECT_EQ (snap.pluginStates.size(), 3) << "the hosted plug-in and both rack instances";
    EXPECT_EQ (snap.racks.size(), 1u);
    ASSERT_EQ (snap.sends.size(), 1u) << "the send to a bus without a return is not kept";
    EXPECT_TRUE (snap.sends[0].preFader);
    EXPECT_EQ (snap.sends[0].returnId, "B");
    ASSERT_TRUE (snap.lanes.isArray());
    EXPECT_EQ (snap.lanes.size(), 1);
    EXPECT_EQ (snap.volumeCurve.size(), 2u);
    EXPECT_FALSE (snap.keepsLatency);
    EXPECT_TRUE (source->state.isEquivalentTo (sourceState)) << "taking the record changes nothing";

    te::DeviceChainPlugin* newHead = nullptr;
    std::map<juce::String, juce::String> idMap;
    const int racksBefore = edit->getRackList().size();
    // Passing source asks for the place right after it. The last two arguments are filled in by
    // the call: the new track's chain, and a map from the old id texts to the new ones.
    auto* copy = dawsession::restoreTrack (*edit, snap, "Copy", source, &newHead, &idMap);
    ASSERT_NE (copy, nullptr);
    ASSERT_NE (newHead, nullptr);
    EXPECT_EQ (copy->getName(), "Copy");
    EXPECT_EQ (te::getAudioTracks (*edit).indexOf (copy), te::getAudioTracks (*edit).indexOf (source) + 1);

    expectSameRecord (snap, dawsession::snapshotTrack (*copy));

    // No item id is shared with the source.
    const auto sourceIds = itemIdsOf (source->state);
    for (auto& id : itemIdsOf (copy->state))
        EXPECT_EQ (sourceIds.count (id), 0u) << id;
    EXPECT_EQ (sourceIds.count (copy->itemID.toString()), 0u);

    // One new rack type with a name of its own; the source's is untouched.
    ASSERT_EQ (edit->getRackList().size(), racksBefore + 1);
    auto newRacks = dawsession::racksOnTrack (static_cast<te::Track&> (*copy));
    ASSERT_EQ (newRacks.size(), 1);
    EXPECT_NE (newRacks[0], rack);
    // "Verbs" is still in use by the source's rack type, so the copy's type takes the next free
    // name.
    EXPECT_EQ (newRacks[0]->getName(), "Verbs 2");
    EXPECT_TRUE (rack->state.isEquivalentTo (rackState));

    // Four slots, slot 3 filled.
    auto& slots = copy->getClipSlotList();
    // The record says nothing about empty slots, but a clip at index 3 needs 3 + 1 = 4 slots, and
    // the first three must come back empty.
    EXPECT_EQ (slots.getNumSlots(), 4);
    for (int i = 0; i < slots.getNumSlots(); ++i)
        EXPECT_EQ (slots.getSlot (i)->getClip() != nullptr, i == 3) << i;

    // The device after the hosted plug-in follows its new id, and its tail stands behind it.
    ASSERT_EQ (idMap.count (hosted->itemID.toString()), 1u);
    const auto newHosted = idMap[hosted->itemID.toString()];
    EXPECT_NE (newHosted, hosted->itemID.toString());
    EXPECT_EQ (newHead->getChainVar()["entries"][1]["after"].toString(), newHosted);
    // Stays at -1 if no plug-in has the new id. The fatal check after the loop is needed because
    // hostedAt + 1 would otherwise be 0 and the tail would be looked for at the front of the list.
    int hostedAt = -1;
    for (int i = 0; i < copy->pluginList.size(); ++i)
        if (copy->pluginList[i]->itemID.toString() == newHosted)
            hostedAt = i;
    ASSERT_GE (hostedAt, 0);
    auto* tail = dynamic_cast<te::DeviceChainTailPlugin*> (copy->pluginList[hostedAt + 1]);
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (tail->getFollows(), newHosted);

    // The send stands at the pre-fader position.
    auto* send = copy->pluginList.findFirstPluginOfType<te::AuxSendPlugin>();
    ASSERT_NE (send, nullptr);
    // One place before the volume plug-in is where fillSource put the original send, so pre-fader
    // sends have to go back there and not to the end of the list.
    EXPECT_EQ (copy->pluginList.indexOf (send) + 1, copy->pluginList.indexOf (copy->getVolumePlugin()));
    EXPECT_EQ (send->getBusNumber(), 1);
}

// The caller opens the undo step and restoreTrack adds its changes to it. If restoring began a
// transaction of its own, the single undo below would take back just the last part, and a track or
// a rack type would stay behind.
TEST_F (DawTrackCoreSnapshot, RestoringIsOneUndoableChangeOfTheCallersStep)
{
    fillSource();
    const auto snap = dawsession::snapshotTrack (*source);
    // Drops the steps made while filling the source, so that the undo below has nothing but the
    // restore to take back.
    edit->getUndoManager().clearUndoHistory();
    const int tracks = te::getAudioTracks (*edit).size();
    const int racks = edit->getRackList().size();

    edit->getUndoManager().beginNewTransaction ("duplicate track");
    ASSERT_NE (dawsession::restoreTrack (*edit, snap, "Copy", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ (te::getAudioTracks (*edit).getLast()->getName(), "Copy") << "without insertAfter it stays at the end";
    edit->getUndoManager().undo();

    EXPECT_EQ (te::getAudioTracks (*edit).size(), tracks);
    EXPECT_EQ (edit->getRackList().size(), racks);
}

// Starts each case from a nearly empty record, changes one thing, restores it and checks the new
// track.
TEST_F (DawTrackCoreSnapshot, EdgeCasesOfTheRecord)
{
    // The pairs mark the limits: 0.004 ms rounds to 0.00 and is left out, while 0.006 ms rounds to
    // 0.01 and is set. With no usable kind, a 4osc among the plug-ins makes the track "midi", and
    // an unknown word such as "drums" with no plug-in falls back to "audio". A fully transparent
    // black stands for no colour.
    const struct { const char* what; std::function<void (Snapshot&)> change; std::function<void (te::AudioTrack&, const Snapshot&)> check; } cases[] = {
        { "a delay of 0.004 ms is not restored",
          [] (Snapshot& s) { s.trackDelayMs = 0.004; },
          [] (te::AudioTrack& t, const Snapshot&) { EXPECT_EQ (t.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()->getTrackDelayMs(), 0.0); } },
        { "a delay of 0.006 ms is",
          [] (Snapshot& s) { s.trackDelayMs = 0.006; },
          [] (te::AudioTrack& t, const Snapshot&) { EXPECT_DOUBLE_EQ (t.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()->getTrackDelayMs(), 0.01); } },   // two decimals
        { "an empty kind is inferred",
          [] (Snapshot& s) { s.kind = {}; s.pluginStates.add (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "4osc", nullptr).setProperty ("id", 777001, nullptr)); },
          [] (te::AudioTrack& t, const Snapshot&) { EXPECT_EQ (t.state[storedids::trackKind].toString(), "midi"); } },
        { "another kind is inferred",
          [] (Snapshot& s) { s.kind = "drums"; },
          [] (te::AudioTrack& t, const Snapshot&) { EXPECT_EQ (t.state[storedids::trackKind].toString(), "audio"); } },
        { "a negative slot index is passed over",
          [] (Snapshot& s) { s.slots.push_back ({ -1, juce::ValueTree ("MIDICLIP") }); },
          [] (te::AudioTrack& t, const Snapshot&) { EXPECT_LE (t.getClipSlotList().getNumSlots(), 1); } },
        { "a send whose return is gone is dropped",
          [] (Snapshot& s) { s.sends.push_back ({ juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "auxsend", nullptr).setProperty ("id", 777002, nullptr), "Gone", true }); },
          [] (te::AudioTrack& t, const Snapshot&) { EXPECT_EQ (t.pluginList.findFirstPluginOfType<te::AuxSendPlugin>(), nullptr); } },
        { "no colour keeps the blank track's",
          [] (Snapshot& s) { s.colour = juce::Colour (0u); },
          [this] (te::AudioTrack& t, const Snapshot&)
          {
              // A second blank track in the same edit gives the colour to expect, so the test does
              // not depend on a particular value.
              auto* blank = dawsession::addBlankAudioTrack (*edit, "Blank", nullptr);
              EXPECT_EQ (t.getColour(), blank->getColour());
          } },
        { "a colour is set",
          [] (Snapshot& s) { s.colour = juce::Colour (0xff102030); },
          [] (te::AudioTrack& t, const Snapshot&) { EXPECT_EQ (t.getColour(), juce::Colour (0xff102030)); } },
        { "an after naming nothing restored stays",
          [] (Snapshot& s) { s.chain = object ({ { "entries", juce::Array<juce::var> { object ({ { "type", "eq" }, { "after", "999999" } }) } } }); },
          [] (te::AudioTrack& t, const Snapshot&)
          {
              // No plug-in was restored, so the token is left for the tails' rewrite, which sends it home.
              auto entries = t.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()->getChainVar()["entries"];
              // The entry itself must survive even though its after matches no restored plug-in;
              // dropping it would lose a device from the chain.
              EXPECT_EQ (entries.size(), 1);
          } },
    };

    for (auto& c : cases)
    {
        // A new record per case keeps one case's change out of the next. The restored tracks do
        // stay in the edit, so later cases run beside the earlier ones.
        Snapshot snap;
        snap.name = "Base";
        snap.kind = "audio";
        c.change (snap);
        auto* t = dawsession::restoreTrack (*edit, snap, c.what, nullptr, nullptr, nullptr);
        ASSERT_NE (t, nullptr) << c.what;
        // The checks sit in lambdas, so without the trace a failure would show a line in the table
        // but not the case that was running.
        SCOPED_TRACE (c.what);
        c.check (*t, snap);
    }
}

// A track without a volume plug-in is recorded with defaults: 0 dB, pan 0 and no curve points. The
// copy has a volume plug-in again, set to those values.
TEST_F (DawTrackCoreSnapshot, NoVolumePluginMeansUnityAndCentre)
{
    source->getVolumePlugin()->removeFromParent();
    const auto snap = dawsession::snapshotTrack (*source);
    EXPECT_EQ (snap.volumeDb, 0.0f);
    EXPECT_EQ (snap.pan, 0.0f);
    EXPECT_TRUE (snap.volumeCurve.empty());
    EXPECT_TRUE (snap.panCurve.empty());

    auto* copy = dawsession::restoreTrack (*edit, snap, "Copy", nullptr, nullptr, nullptr);
    ASSERT_NE (copy, nullptr);
    // Near and not equal, because the plug-in stores a fader position and converts it back to
    // decibels, which can round.
    EXPECT_NEAR (copy->getVolumePlugin()->getVolumeDb(), 0.0f, 1e-4f);
    EXPECT_EQ (copy->getVolumePlugin()->getPan(), 0.0f);
}

TEST_F (DawTrackCoreSnapshot, OnlyTheFirstDeviceChainIsKept)
{
    // The two delays serve as markers: a record with 3.0 was read from the first chain, one with
    // 9.0 from the second.
    head->setTrackDelayMs (3.0, nullptr);
    auto second = make (te::DeviceChainPlugin::xmlTypeName);
    source->pluginList.insertPlugin (second, 1);
    dynamic_cast<te::DeviceChainPlugin&> (*second).setTrackDelayMs (9.0, nullptr);

    const auto snap = dawsession::snapshotTrack (*source);
    EXPECT_DOUBLE_EQ (snap.trackDelayMs, 3.0);
    // The second chain must not slip in among the ordinary plug-in states either, or the copy
    // would end up with two chains.
    EXPECT_TRUE (snap.pluginStates.isEmpty());

    auto* copy = dawsession::restoreTrack (*edit, snap, "Copy", nullptr, nullptr, nullptr);
    int chains = 0;
    for (auto* p : copy->pluginList)
        chains += dynamic_cast<te::DeviceChainPlugin*> (p) != nullptr ? 1 : 0;
    EXPECT_EQ (chains, 1);
}

// A rack type may be used by several tracks, so it may go just when its last instance has gone.
// The racks of a track are collected before the track is deleted, because afterwards its plug-in
// list can no longer tell which ones to look at.
TEST_F (DawTrackCoreSnapshot, RacksLeaveWithTheirLastTrack)
{
    auto shared = edit->getRackList().addNewRackType();
    auto own = edit->getRackList().addNewRackType();
    source->pluginList.insertPlugin (te::RackInstance::create (*own), 1);
    source->pluginList.insertPlugin (te::RackInstance::create (*shared), 2);
    source->pluginList.insertPlugin (te::RackInstance::create (*own), 3);
    track (0).pluginList.insertPlugin (te::RackInstance::create (*shared), 0);

    const auto racks = dawsession::racksOnTrack (static_cast<te::Track&> (*source));
    // The instances stand in the order own, shared, own. Two results with own first show that a
    // type is listed once, at its first appearance.
    ASSERT_EQ (racks.size(), 2);
    EXPECT_EQ (racks[0], own);
    EXPECT_EQ (racks[1], shared);

    // Without candidates nothing is dropped; the function looks at the racks it is given and does
    // not sweep the edit for others.
    EXPECT_EQ (dawsession::dropUnplacedRacks (*edit, {}), 0);
    EXPECT_EQ (dawsession::dropUnplacedRacks (*edit, racks), 0) << "still placed";
    edit->deleteTrack (source);
    // The null entry is passed over. Of the other two, own lost both instances with the track,
    // while shared still has one on the first track, so the count is 1.
    EXPECT_EQ (dawsession::dropUnplacedRacks (*edit, { nullptr, own, shared }), 1);
    EXPECT_EQ (edit->getRackList().getRackTypeForID (own->rackID), nullptr);
    EXPECT_NE (edit->getRackList().getRackTypeForID (shared->rackID), nullptr);
}

// The chain, its tails, volume and level meter belong to a track by themselves, while sends,
// instruments and racks count as the user's contents.
TEST_F (DawTrackCoreSnapshot, BuiltInPluginsAreTheOnesATrackGetsByItself)
{
    const struct { const char* type; bool builtIn; } cases[] = {
        { "volume", true }, { "level", true }, { te::DeviceChainPlugin::xmlTypeName, true },
        { te::DeviceChainTailPlugin::xmlTypeName, true }, { "auxsend", false }, { "4osc", false }, { "rack", false },
    };

    // The temporary reference returned by make lives until the end of the whole expression, so the
    // plug-in still exists while it is being examined.
    for (auto& c : cases)
        EXPECT_EQ (dawsession::isTrackBuiltInPlugin (*make (c.type)), c.builtIn) << c.type;
}

TEST_F (DawTrackCoreSnapshot, RackNamesAreMadeUnique)
{
    auto a = edit->getRackList().addNewRackType();
    auto b = edit->getRackList().addNewRackType();
    auto c = edit->getRackList().addNewRackType();
    a->setName ("Bus");
    b->setName ("  Bus ");
    c->setName ("");

    // The name is trimmed before it is compared: "  Bus " becomes "Bus", which a already has, so
    // the result is "Bus 2". Compared untrimmed, the two would have passed as different.
    dawrack::uniquifyRackName (*edit, *b);
    EXPECT_EQ (b->getName(), "Bus 2");
    // An empty name is replaced by "Rack", which is free here and so needs no number.
    dawrack::uniquifyRackName (*edit, *c);
    EXPECT_EQ (c->getName(), "Rack");
    dawrack::uniquifyRackName (*edit, *a);
    EXPECT_EQ (a->getName(), "Bus") << "its own name does not count";
}

TEST_F (DawTrackCoreSnapshot, PluginsComeBackOnTheirSideOfTheChain)
{
    // Writes the plug-in types of a track as one line in list order, so a single text comparison
    // covers both which plug-ins there are and where they stand.
    const auto types = [] (te::AudioTrack& t)
    {
        juce::StringArray out;
        for (auto* p : t.pluginList)
            out.add (p->getPluginType());
        return out.joinIntoString (" ");
    };

    // An instrument, an effect before the chain and one after it keep their places.
    source->pluginList.insertPlugin (make ("4osc"), 0);
    hosted_test::host (*edit, *source, effect, 1);
    // The chain's index is looked up again because the two insertions before it have moved the
    // chain down by two places.
    hosted_test::host (*edit, *source, effect, source->pluginList.indexOf (head) + 1);
    const auto snap = dawsession::snapshotTrack (*source);
    EXPECT_EQ (snap.pluginsBeforeChain, 2);
    auto* copy = dawsession::restoreTrack (*edit, snap, "Copy", nullptr, nullptr, nullptr);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (types (*copy), types (*source));

    // A record filled by hand: instruments before the chain, the rest after it.
    Snapshot byHand;
    byHand.kind = "midi";
    // The effect is added first and the instrument second, and pluginsBeforeChain is not set. The
    // expected order therefore comes from the plug-ins' types and not from the order in the
    // record.
    byHand.pluginStates.add (snap.pluginStates[1]);
    byHand.pluginStates.add (snap.pluginStates[0]);
    auto* built = dawsession::restoreTrack (*edit, byHand, "By hand", nullptr, nullptr, nullptr);
    ASSERT_NE (built, nullptr);
    EXPECT_TRUE (types (*built).startsWith ("4osc pelvaronChain vst")) << types (*built);
}
