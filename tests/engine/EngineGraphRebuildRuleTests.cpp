// The rebuild rule: which changes of an edit's tree the playback graph must be built again
// for. A track's output, its switches, a plug-in's kind and bus, clips and racks are what
// the graph is built from; names, colours and the window's own keys are not.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Identifiers.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/TrackOutput.h"
#include "engine/playback/GraphRebuildRule.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

// A single test builds a two-track edit, picks out the state trees of an output, a track, a volume
// plug-in and a clip, and asks the rule about each with one property. The properties themselves
// are never changed and no graph is built: the rule's answer is all that is compared.
class EngineGraphRebuildRule : public qtest::TempHomeTest {};

TEST_F (EngineGraphRebuildRule, WhatTheGraphIsBuiltFromRebuildsAndNothingElseDoes)
{
    te::Engine engine (std::make_unique<te::PropertyStorage> ("QuorvelRebuildRule"), nullptr, nullptr);
    auto edit = te::Edit::createEdit ({ engine, {}, te::ProjectItemID (1, 1) });
    edit->ensureNumberOfAudioTracks (2);
    auto& track = *te::getAudioTracks (*edit)[0];
    auto& other = *te::getAudioTracks (*edit)[1];
    track.getOutput().setOutputToTrack (&other);
    auto output = track.state.getChildWithName (te::IDs::OUTPUTDEVICES).getChildWithName (te::IDs::DEVICE);
    // The search gives an invalid tree when either child is absent, so stop here rather than put a
    // case with no real tree to the rule.
    ASSERT_TRUE (output.isValid());
    auto volume = track.getVolumePlugin()->state;
    auto clip = render_graph_test::addClip (track, render_graph_test::writeSource (home(), "c", render_graph_test::dc (0.5f, 4800)), 0.0, 0.1)->state;

    struct Case
    {
        const char* what;
        // A ValueTree is a handle to shared data, so each row refers to the edit's own node, with
        // its type and parents, not to a detached copy.
        juce::ValueTree tree;
        juce::Identifier property;      // null: a child added or removed
        bool rebuilds;
    };

    // The property alone does not decide: name rebuilds on the output device but not on the track
    // or clip, and the volume plug-in's tree answers true for enabled, false for volume.
    const Case cases[] {
        { "a track's output moved", output, te::IDs::name, true },
        { "a track muted", track.state, te::IDs::mute, true },
        { "a track soloed", track.state, te::IDs::solo, true },
        { "a track frozen", track.state, te::IDs::frozen, true },
        { "a MIDI output chosen", track.state, te::IDs::midiOutputDevice, true },
        { "a plug-in switched off", volume, te::IDs::enabled, true },
        { "a plug-in's aux bus changed", volume, te::IDs::busNumber, true },
        { "a clip moved", clip, juce::Identifier ("start"), true },
        { "a child added to a track", track.state, {}, true },
        { "a track renamed", track.state, te::IDs::name, false },
        { "a track coloured", track.state, te::IDs::colour, false },
        { "the window's palette slot", track.state, juce::Identifier ("qorColourSlot"), false },
        { "the window's brain source", track.state, juce::Identifier ("pelvaronBrainSource"), false },
        { "the window's stored output target", track.state, juce::Identifier ("qorOutputTarget"), false },
        { "a clip renamed", clip, te::IDs::name, false },
        { "a fader's value", volume, juce::Identifier ("volume"), false },
        { "the edit's click", edit->state, te::IDs::clickTrackEnabled, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The rule takes a pointer, so the row with an empty identifier passes nullptr for a child
        // change. Otherwise the pointer refers into the row, which outlives the call.
        const auto* property = c.property.isNull() ? nullptr : &c.property;
        EXPECT_EQ (te::graphrebuild::changeNeedsRebuild (c.tree, property), c.rebuilds);
    }
}
