// Pads of a drum rack built, set, replaced and removed, the choke maps that tie them,
// choke groups heard on rendered samples, the pads signature, the plain kit's own sound
// operations, and one undo taking a balanced pad back whole.
#include "daw/app/StoredIds.h"
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackModel.h"
#include "daw/instruments/PlainKitSounds.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawRackDrumPads.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    namespace te = tracktion::engine;
    namespace rg = render_graph_test;

    // Each test starts with an empty rack that belongs to the edit but sits on no track. Most
    // tests only call the dawsession pad functions and read back what the plugins of the rack's
    // chains then hold. The choke test also puts the rack on a track and renders it.
    class DawDrumRackPads : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            qtest::EditTest::SetUp();
            // Needs the engine that the base SetUp makes, and comes before the rack gets its first
            // plugin.
            dawsession::registerNativeNodes (*engine);
            rack = edit->getRackList().addNewRackType();
            rack->setName ("Drum Rack");
            // The null undo manager keeps this mark out of the undo history, so no undo in a test
            // can take it off the rack.
            rack->state.setProperty (storedids::drumRack, true, nullptr);
        }

        void TearDown() override
        {
            // Lets go of the counted reference while the edit still exists; the base class tears
            // that down next.
            rack = nullptr;
            qtest::EditTest::TearDown();
        }

        // The file's name matters: a pad added without a name of its own takes it, so "Big Kick"
        // here becomes the pad's name.
        juce::String sine (const juce::String& name, double hz, double seconds = 2.0)
        {
            auto file = home().getChildFile (name + ".wav");
            EXPECT_TRUE (qtest::audio::write (file, qtest::audio::sine (hz, 0.25f, seconds, 48000.0), 48000.0));
            return file.getFullPathName();
        }

        // Derives the chains afresh on each call, so what it returns reflects the last pad
        // operation. When no pad has the note, the test is marked failed and an empty chain comes
        // back, for which keyOf and samplerOf both answer null.
        dawrack::Chain chainAt (int note)
        {
            for (auto& chain : dawrack::deriveChains (*rack))
                if (auto* key = keyOf (chain); key != nullptr && key->getNote() == note)
                    return chain;
            ADD_FAILURE() << "no pad at " << note;
            return {};
        }

        // A pad's chain begins with its key filter, which holds the note, name and choke group;
        // the sampler follows it at index 1.
        static te::KeyFilterPlugin* keyOf (const dawrack::Chain& chain)
        {
            return chain.plugins.isEmpty() ? nullptr : dynamic_cast<te::KeyFilterPlugin*> (chain.plugins[0]);
        }

        static te::SimplerPlugin* samplerOf (const dawrack::Chain& chain)
        {
            return chain.plugins.size() < 2 ? nullptr : dynamic_cast<te::SimplerPlugin*> (chain.plugins[1]);
        }

        // Reads the property from the sampler's state tree rather than from a live parameter.
        // There must be a pad at the note with a sampler in second place, since the pointer is not
        // checked.
        double stored (int note, const juce::Identifier& id)    { return (double) samplerOf (chainAt (note))->state[id]; }

        te::RackType::Ptr rack;
    };
}

TEST_F (DawDrumRackPads, PadOperationsRefuseWithTheirTexts)
{
    // The rack is still empty and the arguments are otherwise good, so the missing pad is the only
    // ground for refusing.
    for (auto answer : { dawsession::drumRackSetPad (*rack, 36, juce::JSON::parse ("{\"gain_db\": 1}")),
                         dawsession::drumRackReplacePad (*rack, 36, sine ("a", 440.0), {}),
                         dawsession::drumRackRemovePad (*rack, 36) })
        EXPECT_EQ (answer, "no pad at note 36");

    ASSERT_EQ (dawsession::drumRackAddPad (*edit, *rack, 38, sine ("snare", 300.0), {}), "");
    // A deep copy, because a ValueTree copied plainly shares its data and would change along with
    // the rack. Comparing against it shows that a refused add leaves nothing half built.
    const auto before = rack->state.createCopy();
    EXPECT_EQ (dawsession::drumRackAddPad (*edit, *rack, 38, sine ("other", 200.0), {}),
               "note 38 already has a pad - use sampler.replace_sound to swap it");
    EXPECT_TRUE (rack->state.isEquivalentTo (before));

    const auto missing = home().getChildFile ("nothing.wav").getFullPathName();
    // Note 40 is free, so the refusal can only come from the file; the count below shows that no
    // empty chain was left for it.
    EXPECT_EQ (dawsession::drumRackAddPad (*edit, *rack, 40, missing, {}), "cannot read audio file " + missing);
    EXPECT_EQ (dawrack::deriveChains (*rack).size(), 1u);
}

TEST_F (DawDrumRackPads, ANewPadPlaysOneShotAtNeutralSettings)
{
    ASSERT_EQ (dawsession::drumRackAddPad (*edit, *rack, 36, sine ("Big Kick", 60.0), {}), "");
    const auto chain = chainAt (36);
    auto* key = keyOf (chain);
    ASSERT_NE (key, nullptr);
    ASSERT_NE (samplerOf (chain), nullptr);
    ASSERT_NE (chain.tail, nullptr);

    EXPECT_EQ (key->getPadName(), "Big Kick");
    // The chain is looked up by position here, and 0 is right because the rack holds a single pad.
    EXPECT_EQ (dawrack::chainMetaName (*rack, 0), "Big Kick");
    EXPECT_EQ (key->getChokeGroup(), 0);
    EXPECT_EQ ((int) stored (36, te::SimplerPlugin::modeProp()), 1) << "one-shot";
    EXPECT_EQ (stored (36, te::SimplerPlugin::attackProp()), 0.0);
    EXPECT_EQ (stored (36, te::SimplerPlugin::releaseProp()), 5.0);
    EXPECT_EQ (stored (36, te::SimplerPlugin::gainDbProp()), 0.0);
    EXPECT_EQ (stored (36, te::SimplerPlugin::transposeProp()), 0.0);
    // With the root on the pad's own note and no transposition, a hit plays the sample at its
    // recorded pitch.
    EXPECT_EQ ((int) stored (36, te::SimplerPlugin::rootNoteProp()), 36);
    EXPECT_EQ (chain.tail->getPan(), 0.0f);
}

TEST_F (DawDrumRackPads, SettingsAreClampedWhereThePadKeepsThem)
{
    ASSERT_EQ (dawsession::drumRackAddPad (*edit, *rack, 36, sine ("k", 60.0), {}), "");

    // The rows show the limits: gain from -24 to 12 dB, tune down to -48, choke 0 to 16, pan down
    // to -1. A pan very near the centre, such as 0.004, snaps to 0.
    struct Case { const char* key; double given, kept; };
    const Case cases[] {
        { "gain_db", 30.0, 12.0 }, { "gain_db", -40.0, -24.0 }, { "tune", -60.0, -48.0 }, { "tune", 7.0, 7.0 },
        { "choke", 20.0, 16.0 }, { "choke", -2.0, 0.0 }, { "pan", 0.004, 0.0 }, { "pan", -3.0, -1.0 }, { "pan", 0.25, 0.25 },
    };

    for (auto& c : cases)
    {
        // The var takes over the new object by reference count, so nothing deletes it here. Each
        // case sends one key to the same pad, so earlier settings stay in place.
        auto* settings = new juce::DynamicObject();
        settings->setProperty (c.key, c.given);
        ASSERT_EQ (dawsession::drumRackSetPad (*rack, 36, juce::var (settings)), "");
        const auto chain = chainAt (36);
        const auto kept = juce::String (c.key) == "gain_db" ? stored (36, te::SimplerPlugin::gainDbProp())
                        : juce::String (c.key) == "tune"    ? stored (36, te::SimplerPlugin::transposeProp())
                        : juce::String (c.key) == "choke"   ? (double) keyOf (chain)->getChokeGroup()
                                                            : (double) chain.tail->getPan();
        EXPECT_NEAR (kept, c.kept, 1.0e-6) << c.key << " " << c.given;
    }

    ASSERT_EQ (dawsession::drumRackSetPad (*rack, 36, juce::JSON::parse ("{\"open_ended\": false}")), "");
    EXPECT_EQ ((int) stored (36, te::SimplerPlugin::modeProp()), 0) << "classic";
}

TEST_F (DawDrumRackPads, ChokeMapsFollowEveryPadOfTheRack)
{
    for (int note : { 42, 44, 46, 36 })
        ASSERT_EQ (dawsession::drumRackAddPad (*edit, *rack, note, sine ("pad" + juce::String (note), 200.0 + note), {}), "");

    // The groups are set out of note order, yet the map must list the notes ascending. Pad 36
    // stays in group 0: it receives the map but has no entry in it.
    for (int note : { 42, 46, 44 })
        ASSERT_EQ (dawsession::drumRackSetPad (*rack, note, juce::JSON::parse ("{\"choke\": 1}")), "");

    for (auto& chain : dawrack::deriveChains (*rack))
        EXPECT_EQ (keyOf (chain)->getChokeMap(), "42:1,44:1,46:1") << "pads outside a group get the text too";

    // Removing a pad must rewrite the map in those that remain, or they would go on listing 46.
    ASSERT_EQ (dawsession::drumRackRemovePad (*rack, 46), "");
    for (auto& chain : dawrack::deriveChains (*rack))
        EXPECT_EQ (keyOf (chain)->getChokeMap(), "42:1,44:1");
    EXPECT_EQ (dawrack::deriveChains (*rack).size(), 3u);
}

TEST_F (DawDrumRackPads, ReplacingASampleRenamesThePadNotTheChain)
{
    ASSERT_EQ (dawsession::drumRackAddPad (*edit, *rack, 38, sine ("Snare A", 300.0), "Snare"), "");
    const auto other = sine ("Snare B", 330.0);
    // No name is passed, so the pad's name comes from the new file, while the chain keeps the
    // "Snare" given at the add.
    ASSERT_EQ (dawsession::drumRackReplacePad (*rack, 38, other, {}), "");

    const auto chain = chainAt (38);
    EXPECT_EQ (keyOf (chain)->getPadName(), "Snare B");
    EXPECT_EQ (dawrack::chainMetaName (*rack, 0), "Snare");
    EXPECT_EQ (samplerOf (chain)->getSampleFile().getFullPathName(), other);
}

TEST_F (DawDrumRackPads, OneUndoTakesABalancedPadBackWhole)
{
    ASSERT_EQ (dawsession::drumRackAddPad (*edit, *rack, 38, sine ("s", 300.0), {}), "");
    // Closes off the add in its own transaction; otherwise the undo below could take away the pad
    // itself. The three settings live in two plugins, gain and tune in the sampler and pan in the
    // chain's tail, and one undo must restore them all.
    edit->getUndoManager().beginNewTransaction ("balance kit sound");
    ASSERT_EQ (dawsession::drumRackSetPad (*rack, 38, juce::JSON::parse ("{\"gain_db\": -6, \"pan\": 0.5, \"tune\": 3}")), "");
    EXPECT_EQ (chainAt (38).tail->getPan(), 0.5f);

    ASSERT_TRUE (edit->getUndoManager().undo());
    EXPECT_EQ (stored (38, te::SimplerPlugin::gainDbProp()), 0.0);
    EXPECT_EQ (stored (38, te::SimplerPlugin::transposeProp()), 0.0);
    EXPECT_EQ (chainAt (38).tail->getPan(), 0.0f);
}

TEST_F (DawDrumRackPads, StrikingAPadCutsTheOthersOfItsGroup)
{
    // The local reference hides the member function of the same name, even in its own initialiser,
    // hence this->.
    auto& track = this->track (0);
    rg::makeUnity (track.getVolumePlugin());
    rg::makeUnity (edit->getMasterVolumePlugin());
    track.pluginList.insertPlugin (te::RackInstance::create (*rack), 0);

    const std::pair<int, double> pads[] { { 42, 1000.0 }, { 44, 1500.0 }, { 46, 440.0 } };
    for (auto [note, hz] : pads)
        ASSERT_EQ (dawsession::drumRackAddPad (*edit, *rack, note, sine ("pad" + juce::String (note), hz), {}), "");

    const int t = 24000;   // beat 1 at 120 bpm
    // Clears the previous clips first so hits don't pile up between renders. The notes last half a
    // beat, but one-shot pads ring past that, and their two-second samples outlast the one-second
    // render. So 42 and 44 still sound when 46 strikes.
    auto renderHits = [&] (bool all)
    {
        for (auto* c : track.getClips())
            c->removeFromParent();
        auto clip = track.insertMIDIClip ("hits", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
        if (all)
            for (int note : { 42, 44 })
                clip->getSequence().addNote (note, te::BeatPosition(), te::BeatDuration::fromBeats (0.5), 127, 0, nullptr);
        clip->getSequence().addNote (46, te::BeatPosition::fromBeats (1.0), te::BeatDuration::fromBeats (0.5), 127, 0, nullptr);
        return rg::render (*edit, 48000, 480);
    };

    auto maxDifference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
    {
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < to; ++i)
                worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return worst;
    };

    // Group 0 means no group, so the second pass runs the same pads and hits as a control for the
    // first.
    for (int group : { 1, 0 })
    {
        for (auto [note, hz] : pads)
            ASSERT_EQ (dawsession::drumRackSetPad (*rack, note, juce::JSON::parse ("{\"choke\": " + juce::String (group) + "}")), "");

        const auto all = renderHits (true);
        const auto alone = renderHits (false);
        // The last argument is a count: 23000 samples from 1000 end exactly at the hit of 46.
        EXPECT_GT (all.getMagnitude (0, 1000, t - 1000), 0.1f) << "the pads at 42 and 44 ring";
        EXPECT_GT (alone.getMagnitude (0, t + 100, 4000), 0.1f) << "46 sounds from its hit";

        // 96 samples are 2 ms at 48 kHz. Past them only 46 may sound in either render, so the
        // match has to be exact, not merely close.
        if (group == 1)
            EXPECT_EQ (maxDifference (all, alone, t + 96, 48000), 0.0f) << "42 and 44 are cut within 2 ms";
        else
            EXPECT_GT (maxDifference (all, alone, t + 96, 48000), 0.1f) << "without groups nothing is cut";
    }
}

TEST_F (DawDrumRackPads, PadsSignatureFollowsWhatThePadsShow)
{
    EXPECT_EQ (dawsession::drumPadsSignature (juce::var (juce::Array<juce::var>())), "");
    // An empty row shows the defaults: note -1, zeros for gain, pan, tune and choke, open-ended 1,
    // and empty texts.
    EXPECT_EQ (dawsession::drumPadsSignature (juce::JSON::parse ("[{}]")), "-1::0,0,0,0,1::;");

    auto rows = juce::JSON::parse ("[{\"note\": 36, \"name\": \"Kick\", \"gain_db\": -3.5, \"pan\": 0.25, \"tune\": 1,"
                                   " \"choke\": 2, \"open_ended\": 0, \"path\": \"/k.wav\", \"devices\": [\"eq\", \"comp\"]}]");
    const auto signature = dawsession::drumPadsSignature (rows);
    EXPECT_EQ (signature, "36:Kick:-3.5,0.25,1,2,0:/k.wav:eq+comp+;");

    // Edits the row in place, as the var refers to a shared object. Putting the old gain back must
    // give the old text again: the signature depends on content alone.
    rows[0].getDynamicObject()->setProperty ("gain_db", -3.0);
    EXPECT_NE (dawsession::drumPadsSignature (rows), signature);
    rows[0].getDynamicObject()->setProperty ("gain_db", -3.5);
    EXPECT_EQ (dawsession::drumPadsSignature (rows), signature);
}

TEST_F (DawDrumRackPads, PlainKitSoundsAreFoundAndAddedByNote)
{
    auto plugin = track (0).pluginList.insertPlugin (
        juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SamplerPlugin::xmlTypeName, nullptr), 0);
    auto& kit = dynamic_cast<te::SamplerPlugin&> (*plugin);

    // Added in ascending order, so a sound's index is its note minus 36; note 38 is at index 2.
    for (int note : { 36, 37, 38, 39, 40 })
        ASSERT_EQ (dawsession::samplerAddSoundAt (kit, sine ("s" + juce::String (note), 100.0 + note, 0.5), note, {}), "");

    ASSERT_EQ (kit.getNumSounds(), 5);
    EXPECT_EQ (kit.getSoundName (2), "s38");
    EXPECT_EQ (kit.getMinKey (2), 38);
    EXPECT_EQ (kit.getMaxKey (2), 38);
    EXPECT_TRUE (kit.isSoundOpenEnded (2));

    struct Case { const char* args; int index; };
    // A valid index wins over a note, so index 1 with note 38 gives 1. Index 5 is one past the
    // last sound and gives -1, as do a negative index, a text and no key at all.
    for (auto c : { Case { "{\"index\": 5}", -1 }, Case { "{\"index\": 4}", 4 }, Case { "{\"index\": -1}", -1 },
                    Case { "{\"note\": 38}", 2 }, Case { "{\"note\": 50}", -1 }, Case { "{\"index\": 1, \"note\": 38}", 1 },
                    Case { "{\"index\": \"x\"}", -1 }, Case { "{}", -1 } })
        EXPECT_EQ (dawsession::samplerSoundIndex (kit, juce::JSON::parse (c.args)), c.index) << c.args;

    EXPECT_EQ (dawsession::samplerAddSoundAt (kit, sine ("late", 90.0, 0.5), 38, {}),
               "note 38 already has a pad ('s38') - use sampler.replace_sound to swap it");
    const auto missing = home().getChildFile ("gone.wav").getFullPathName();
    EXPECT_EQ (dawsession::samplerAddSoundAt (kit, missing, 50, {}), "cannot read audio file " + missing);
    // Neither the taken note nor the unreadable file added a sound.
    EXPECT_EQ (kit.getNumSounds(), 5);
    EXPECT_NEAR (dawsession::audioFileLengthSeconds (juce::File (sine ("len", 100.0, 0.5))), 0.5, 1.0e-6);
}
