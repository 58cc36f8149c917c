// Slicing, drum tracks, promotion and pad devices on a headless session: slice points and the
// MIDI clip that replays them, new drum tracks, a kit promoted once, and devices and plug-ins
// put on one pad's chain in one undo step, and the kit editor's live pad write kept out of the
// undo history.
#include "tests/core/CoreInstrumentSupport.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackUngroup.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/drumedit/DrumPadLiveSet.h"
#include "daw/snapshot/SnapshotPads.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"

namespace core_drum_commands_tests
{
    using core_instrument_support::InstrumentSessionTest;
    namespace te = tracktion::engine;

    // The helpers put a sampler or a drum kit on the Keys track and then empty the undo history,
    // so a step seen afterwards belongs to the command under test. The readers look the clip or
    // the rack up anew at each call, since commands and undo can replace them.
    class CoreDrumCommands : public InstrumentSessionTest
    {
    protected:
        // Messages are pumped until the sampler reports its sample, because it need not be there
        // yet when the load command returns. The length in seconds matters to the callers: slice
        // points are fractions of it.
        te::SimplerPlugin& samplerOnKeys (double seconds)
        {
            runOk ("instrument.load_sample", "{\"track\": \"Keys\", \"path\": " + quoted (sineFile ("loop", 220.0, seconds)) + "}");
            auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*keys));
            EXPECT_NE (sampler, nullptr);
            EXPECT_TRUE (qtest::pumpUntil ([sampler] { return sampler->hasSample(); }, 5000));
            edit().getUndoManager().clearUndoHistory();
            return *sampler;
        }

        // Each note gets a sine file of its own name and pitch, for example pad36 at 236 Hz, so no
        // two pads share a sample.
        void kitOnKeys (std::initializer_list<int> notes)
        {
            runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "drums"})");
            for (int note : notes)
                runOk ("sampler.add_sound", "{\"track\": \"Keys\", \"note\": " + juce::String (note) + ", \"path\": "
                                                + quoted (sineFile ("pad" + juce::String (note), 200.0 + note, 0.5)) + "}");
            edit().getUndoManager().clearUndoHistory();
        }

        // Last means last in the track's clip list; clips that aren't MIDI are passed over, and a
        // track without a MIDI clip gives null.
        te::MidiClip* lastClip (te::AudioTrack& track)
        {
            te::MidiClip* last = nullptr;
            for (auto* c : track.getClips())
                if (auto* m = dynamic_cast<te::MidiClip*> (c))
                    last = m;
            return last;
        }

        // No clip can be -1 seconds long, so a missing clip fails the length comparison instead of
        // crashing the test.
        double clipSeconds (te::AudioTrack& track)
        {
            auto* clip = lastClip (track);
            return clip != nullptr ? clip->getPosition().getLength().inSeconds() : -1.0;
        }

        // A kit that isn't promoted has no rack instance and gives an empty list, so the size
        // tells both whether the promotion took place and how many pads it turned into chains.
        std::vector<dawrack::Chain> padChains()
        {
            auto* instance = dawsession::drumRackInstance (*keys);
            return instance != nullptr ? dawrack::deriveChains (*instance->getRackType()) : std::vector<dawrack::Chain>();
        }
    };

    TEST_F (CoreDrumCommands, SlicingAddsTheRegionStartWhenTheListMissesIt)
    {
        auto& sampler = samplerOnKeys (2.0);
        // The list starts at 0.25, which would leave the first quarter of the sample in no slice.
        // The command puts 0 in front and says so with start_added, giving three slices from two
        // points.
        auto reply = runOk ("sampler.slice", R"({"track": "Keys", "at": [0.25, 0.5]})");
        EXPECT_TRUE ((bool) reply["start_added"]);
        EXPECT_EQ (sampler.getSlices(), (juce::Array<double> { 0.0, 0.25, 0.5 }));
        EXPECT_EQ (undoName(), "slice sample");

        // 0.0005 is near enough to the start to count as it: two points stay two slices, and the
        // reply leaves start_added out rather than setting it to false.
        reply = runOk ("sampler.slice", R"({"track": "Keys", "at": [0.0005, 0.5]})");
        EXPECT_FALSE (reply.hasProperty ("start_added"));
        EXPECT_EQ (sampler.getSlices().size(), 2);

        // An empty list is an error and not a request for onset detection; leaving "at" out
        // altogether is what asks for that.
        EXPECT_EQ (errorOf (run ("sampler.slice", R"({"track": "Keys", "at": []})")),
                   "sampler.slice: at is a non-empty list of start fractions 0..1, e.g. [0, 0.25, 0.5, 0.75]");
    }

    TEST_F (CoreDrumCommands, ASampleTooShortForOnsetsKeepsItsSlices)
    {
        // A sample of 5 ms can still be sliced by hand, as the next line does, but gives the onset
        // search nothing to find.
        auto& sampler = samplerOnKeys (0.005);
        runOk ("sampler.slice", R"({"track": "Keys", "at": [0, 0.5]})");
        EXPECT_EQ (errorOf (run ("sampler.slice", R"({"track": "Keys"})")),
                   "sampler.slice found no slices (the sample is too short, or no onset cleared the sensitivity) - nothing was changed");
        // The search that found nothing must not have cleared the two slices set by hand before
        // it.
        EXPECT_EQ (sampler.getSlices(), (juce::Array<double> { 0.0, 0.5 }));
    }

    TEST_F (CoreDrumCommands, SlicesToMidiFollowThePlayedLength)
    {
        samplerOnKeys (2.0);
        EXPECT_EQ (errorOf (run ("sampler.slice_to_midi", R"({"track": "Keys"})")), "no slices (sampler.slice first)");

        // On the 2 s sample these points make slices of 1 s, 0.99998 s and 0.00002 s. The last one
        // is there to test the shortest note.
        runOk ("sampler.slice", R"({"track": "Keys", "at": [0, 0.5, 0.99999]})");
        auto reply = runOk ("sampler.slice_to_midi", R"({"track": "Keys"})");
        EXPECT_EQ ((int) reply["notes"], 3);
        EXPECT_FALSE ((bool) reply["warped"]);
        EXPECT_NEAR ((double) reply["length_s"], 2.0, 1.0e-6);
        EXPECT_NEAR (clipSeconds (*keys), 2.0, 1.0e-3);
        EXPECT_EQ (undoName(), "slices to MIDI");

        auto* clip = lastClip (*keys);
        ASSERT_NE (clip, nullptr);
        auto& notes = clip->getSequence().getNotes();
        ASSERT_EQ (notes.size(), 3);
        // Slices are laid out upwards from note 36, one semitone each, so the third plays on 38.
        EXPECT_EQ (notes[0]->getNoteNumber(), 36);
        EXPECT_EQ (notes[2]->getNoteNumber(), 38);
        // 0.00002 s would be 0.00004 beats at 120 bpm; the note is lengthened to 0.05 beats
        // instead.
        EXPECT_NEAR (notes[2]->getLengthBeats().inBeats(), 0.05, 1.0e-9) << "a sliver of a slice still gets a note";

        // Twelve semitones up double the playing speed, so the 2 s region lasts 1 s. The clip's
        // length has to come from the pitch set at the time of the call, not from the file's
        // length.
        runOk ("sampler.set", R"({"track": "Keys", "param": "transpose_st", "value": 12})");
        reply = runOk ("sampler.slice_to_midi", R"({"track": "Keys"})");
        EXPECT_NEAR ((double) reply["length_s"], 1.0, 1.0e-6) << "an octave up plays in half the time";
    }

    TEST_F (CoreDrumCommands, ATinyRegionStillGetsAQuarterSecondClip)
    {
        samplerOnKeys (2.0);
        // An end of 0.01 leaves 0.02 s of the 2 s sample, well under the quarter second the clip
        // is raised to.
        runOk ("sampler.set", R"({"track": "Keys", "param": "end", "value": 0.01})");
        runOk ("sampler.slice", R"({"track": "Keys", "at": [0]})");
        const auto reply = runOk ("sampler.slice_to_midi", R"({"track": "Keys"})");
        EXPECT_NEAR ((double) reply["length_s"], 0.25, 1.0e-9);
    }

    TEST_F (CoreDrumCommands, DrumTracksGetNamesOfTheirOwn)
    {
        // Neither call passes a name, so the second has to find a free one. The reply carries the
        // name actually given, which is what the lookup below uses.
        const auto first = runOk ("track.add_drum_kit", "{}")["track"].toString();
        const auto second = runOk ("track.add_drum_kit", "{}")["track"].toString();
        EXPECT_EQ (first, "Drums");
        EXPECT_NE (first, second);
        EXPECT_EQ (undoName(), "add drum track");

        auto* drums = session->tracks().trackById (first);
        ASSERT_NE (drums, nullptr);
        auto* kit = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*drums));
        ASSERT_NE (kit, nullptr);
        EXPECT_EQ (kit->getNumSounds(), 14);

        const auto empty = runOk ("track.add_drum_kit", R"({"name": "Blank", "kit": "empty"})")["track"].toString();
        // "empty" still puts a sampler on the track, just without sounds; a missing sampler would
        // be a different result.
        EXPECT_EQ (dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*session->tracks().trackById (empty)))->getNumSounds(), 0);

        EXPECT_EQ (errorOf (run ("track.add_drum_kit", R"({"name": "master"})")),
                   "\"master\" can't be a track's name: \"master\" and any name with a ':' are reserved");
    }

    TEST_F (CoreDrumCommands, AnEmptyKitIsStillThereWhenAskedFor)
    {
        const auto name = run ("track.add_drum_kit", R"({"name": "Blank", "kit": "empty"})")["track"].toString();
        auto* track = session->tracks().trackById (name);
        ASSERT_NE (track, nullptr);
        auto* kit = dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*track));
        ASSERT_NE (kit, nullptr);
        EXPECT_EQ (kit->getNumSounds(), 0);
        // The whole list is compared, so this also checks that the host was told of the track
        // exactly once.
        EXPECT_EQ (host.madeTracks.joinIntoString (","), "Blank") << "the host takes the new track in";
        EXPECT_EQ (host.shownTracks.joinIntoString (","), "Blank") << "brought into sight, not chosen";
    }

    TEST_F (CoreDrumCommands, APadCommandNamingNoTrackTakesTheFocusedOne)
    {
        kitOnKeys ({ 36, 38 });
        // No track is passed and the host has no focus yet, so the name after "no track" in the
        // message is empty.
        EXPECT_EQ (errorOf (run ("drum_rack.promote")), "no track ");

        host.focus = "Keys";
        runOk ("drum_rack.promote", "{}");
        EXPECT_EQ (padChains().size(), 2u);
        // The same fallback serves pad.device_add: the note is given, the track comes from the
        // host's focus.
        runOk ("pad.device_add", R"({"note": 36, "device": "comp"})");
        EXPECT_EQ (undoName(), "add device to pad");
    }

    TEST_F (CoreDrumCommands, PromotingTwiceIsOneStep)
    {
        kitOnKeys ({ 36, 38 });
        runOk ("drum_rack.promote", R"({"track": "Keys"})");
        EXPECT_EQ (undoName(), "promote drum kit");
        EXPECT_EQ (padChains().size(), 2u);

        // Clearing the first promotion's step lets canUndo show whether the second call recorded
        // anything. That call still has to succeed, whereas a track without a kit, like Bass
        // below, is an error.
        edit().getUndoManager().clearUndoHistory();
        runOk ("drum_rack.promote", R"({"track": "Keys"})");
        EXPECT_FALSE (canUndo()) << "an already promoted track changes nothing";

        EXPECT_EQ (errorOf (run ("drum_rack.promote", R"({"track": "Bass"})")), "track has no drum kit to promote");
    }

    TEST_F (CoreDrumCommands, PadDeviceAddPromotesAndAddsInOneStep)
    {
        kitOnKeys ({ 38 });
        // The kit has a pad at 38 only. The missing pad has to be noticed before the promotion
        // starts, or the refusal would leave a changed track and an undo step behind.
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "comp"})")), "no pad at note 36");
        EXPECT_EQ (dawsession::drumRackInstance (*keys), nullptr) << "refused before the kit is promoted";
        EXPECT_FALSE (canUndo());

        runOk ("pad.device_add", R"({"track": "Keys", "note": 38, "device": "comp", "name": "QTestGain"})");
        EXPECT_EQ (undoName(), "add device to pad");
        const auto chains = padChains();
        ASSERT_EQ (chains.size(), 1u);
        te::DeviceChainPlugin* node = nullptr;
        // The chain's tail is left out of the search, so the node found is the one that holds the
        // added device.
        for (auto* p : chains[0].plugins)
            if (auto* m = dynamic_cast<te::DeviceChainPlugin*> (p); m != nullptr && ! dawrack::isChainTail (p))
                node = m;
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->getChainVar()["entries"][0]["type"].toString(), "comp") << "device wins over name";

        // Had the promotion and the device been two steps, this one undo would leave the rack in
        // place.
        edit().getUndoManager().undo();
        EXPECT_EQ (dawsession::drumRackInstance (*keys), nullptr) << "one undo takes the device and the promotion back";
    }

    TEST_F (CoreDrumCommands, AScannedPluginGoesAtTheEndOfThePadsChain)
    {
        kitOnKeys ({ 36 });
        // With no device given, the name decides. It is tried against the scanned plug-ins, and
        // the one found goes behind everything already in the chain.
        runOk ("pad.device_add", R"({"track": "Keys", "note": 36, "name": "QTestGain"})");
        const auto chains = padChains();
        ASSERT_EQ (chains.size(), 1u);
        ASSERT_FALSE (chains[0].plugins.isEmpty());
        EXPECT_EQ (chains[0].plugins.getLast()->getName(), "QTestGain");

        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36, "name": "Nothing Here"})")),
                   "not a native device type, and no scanned plugin by that name (scan first?): Nothing Here");
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36})")), "pad.device_add needs a device type or plugin name");
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "device": "comp"})")), "pass the pad's note (0-127)");
    }

    TEST_F (CoreDrumCommands, APadsChainTakesNoMoreDevicesThanAChainCanRun)
    {
        kitOnKeys ({ 36 });
        // Four de-essers fill the limit exactly, so the fifth one below is the first to be
        // refused.
        for (int i = 0; i < 4; ++i)
            runOk ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "deess"})");
        runOk ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "width"})");

        const auto before = undoName();
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "deess"})")),
                   juce::String::fromUTF8 ("that pad already holds 4 of the 4 De-essers a chain can run \xe2\x80\x94 remove one first"));
        // The width device has a limit of one and gets a wording of its own, without the "4 of the
        // 4" count.
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "width"})")).startsWith ("that pad already has an "),
                   true);
        // The name of the last step must still be the one from before both refusals.
        EXPECT_EQ (undoName(), before) << "a refusal opens no step";
        // The limits count per device type: a compressor still fits in a chain whose de-essers are
        // used up.
        runOk ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "comp"})");
    }

    TEST_F (CoreDrumCommands, AnEmptyKitIsRefusedByThePromotion)
    {
        // An engine sampler without sounds passes the pad check; the promotion refuses it.
        runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "drums"})");
        edit().getUndoManager().clearUndoHistory();
        EXPECT_EQ (errorOf (run ("pad.device_add", R"({"track": "Keys", "note": 36, "device": "comp"})")), "the kit has no pads");
        EXPECT_EQ (dawsession::drumRackInstance (*keys), nullptr);
    }

    /** The pad at the note as the kit reports it: gain, pan, tune, choke. */
    std::array<double, 4> padOf (te::AudioTrack& track, int note)
    {
        for (auto& row : dawsession::drumPads (track))
            if ((int) row["note"] == note)
                return { (double) row["gain_db"], (double) row["pan"], (double) row["tune"], (double) row["choke"] };
        // The missing pad is recorded as a failure here, since the zeros returned next could pass
        // for real settings. ASSERT macros can't be used in a function that returns a value.
        ADD_FAILURE() << "no pad at " << note;
        return {};
    }

    // The drum kit editor's live pad write: a cell drag writes the pad, of a drum rack and of
    // a kit held in the engine's sampler alike, outside the undo history, so that the command
    // the release sends records the whole change as one step of its own.
    TEST_F (CoreDrumCommands, ALiveWriteStaysOutOfTheUndoHistoryForBothKitForms)
    {
        runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "drums", "kit": "empty"})");
        runOk ("sampler.add_sound", "{\"track\": \"Keys\", \"note\": 38, \"path\": " + quoted (sineFile ("snare", 330.0, 0.3)) + "}");

        // The order matters: the second pass promotes the kit the first one worked on, and there
        // is no way back to the plain sampler in this loop.
        for (const bool promoted : { false, true })
        {
            if (promoted)
                runOk ("drum_rack.promote", R"({"track": "Keys"})");

            SCOPED_TRACE (promoted ? "drum rack" : "engine sampler kit");
            // This gives the pad a known gain of -3 dB and the history a named step on top,
            // against which the live writes are measured.
            runOk ("sampler.set_sound", R"({"track": "Keys", "note": 38, "gain_db": -3})");
            const auto before = padOf (*keys, 38);
            const auto stepBefore = edit().getUndoManager().getUndoDescription();
            // The description alone would miss writes that join the step already on top, as its
            // name wouldn't change. The size of the stored commands would grow in that case.
            const auto storedBefore = edit().getUndoManager().getNumberOfUnitsTakenUpByStoredCommands();

            // The drag: live writes only.
            for (double g : { -6.0, -9.0, -12.5 })
                dawsession::drumPadLiveSet (*keys, 38, g, -0.5, 2.0, 1);
            const auto live = padOf (*keys, 38);
            EXPECT_NEAR (live[0], -12.5, 0.05);
            EXPECT_NEAR (live[1], -0.5, 1e-3);
            EXPECT_NEAR (live[2], 2.0, 1e-3);
            EXPECT_EQ (live[3], 1.0);
            EXPECT_EQ (edit().getUndoManager().getUndoDescription(), stepBefore) << "no step of its own";
            EXPECT_EQ (edit().getUndoManager().getNumberOfUnitsTakenUpByStoredCommands(), storedBefore) << "nor a part of the last one";

            // The release: the start put back without undo, then the command, one step.
            dawsession::drumPadLiveSet (*keys, 38, before[0], before[1], before[2], (int) before[3]);
            // These are the values the drag ended on. Had the pad not been put back to -3 dB
            // first, the step would record no change in gain, and the undo below would leave it at
            // -12.5.
            runOk ("sampler.set_sound", R"({"track": "Keys", "note": 38, "gain_db": -12.5, "pan": -0.5, "choke": 1, "tune": 2})");
            EXPECT_NEAR (padOf (*keys, 38)[0], -12.5, 0.05);
            edit().getUndoManager().undo();
            // All four values are compared, since the command changed gain, pan, tune and choke
            // together and one undo has to restore them together.
            const auto undone = padOf (*keys, 38);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR (undone[(size_t) i], before[(size_t) i], 1e-3) << i;
            // The undo took back the release's step and no more, so the step with the -3 dB is on
            // top again, as it was before the drag.
            EXPECT_EQ (edit().getUndoManager().getUndoDescription(), stepBefore) << "the step before is intact";

            // No pad at the note, or no kit on the track: nothing, and nothing breaks.
            dawsession::drumPadLiveSet (*keys, 90, 0.0, 0.0, 0.0, 0);
            dawsession::drumPadLiveSet (*bass, 38, 0.0, 0.0, 0.0, 0);
        }
    }
}
