// A DAWproject file opened as the new project it becomes, in the session window: its volumes in
// both of the format's units and the master's where the project's own controls (the strips'
// faders, the track headers' level cells) read them. (The levels on the chains, the pan, the
// snapshot, what an export hears, the routing and the mute automation of a file need no
// window: tests/core/CoreDawprojectMixTests.cpp.)
#include "tests/support/DawprojectForm.h"
#include "daw/commands/catalogue/CommandCatalogue.h"

#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "daw/session/DawprojectStructure.h"
#include "daw/window/DawComponent.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/MessageLoop.h"

#include <cmath>

using namespace dawproject_form_tests;

TEST_F (AppDawprojectForm, VolumesInBothUnitsAndTheMastersAreWhatTheProjectsControlsRead)
{
    // Kick at 0.2 (linear, about -14 dB), Snare at -6 dB (decibel), the master at 0.5.
    dawsession::DawprojectImportReport report;
    const auto project = importMixVolumes (*engine, home(), report);
    ASSERT_NE (project, juce::File());

    auto w = std::make_unique<DawComponent> (project);
    ASSERT_NE (w->getEdit(), nullptr);

    const std::pair<const char*, double> levels[] = { { "Kick", 20.0 * std::log10 (0.2) }, { "Snare", -6.0 } };

    for (const auto& [name, dB] : levels)
    {
        SCOPED_TRACE (name);
        auto* track = formTrackNamed (*w->getEdit(), name);
        ASSERT_NE (track, nullptr);
        auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
        ASSERT_NE (chain, nullptr);

        ChannelStrip strip (track, name, name, track->getVolumePlugin(), true, PelPalette::trackColour (1), chain);
        EXPECT_NEAR (strip.faderSource(), dB, 0.01) << "the fader";
        TrackHeadColumn::Spec row;
        row.track = track;
        row.chain = chain;
        row.id = row.name = name;
        EXPECT_NEAR (TrackHeadColumn::gainOf (row), dB, 0.01) << "the header's level cell";
    }

    auto* masterChain = w->getEdit()->getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (masterChain, nullptr);
    ChannelStrip masterStrip (nullptr, "master", "Master", w->getEdit()->getMasterVolumePlugin(), false,
                              PelPalette::trackColour (1), masterChain);
    EXPECT_NEAR (masterStrip.faderSource(), -6.02, 0.01);

    dawsession::agentTurnActiveFlag() = false;
    w.reset();
}
