// A DAWproject file opened as the new project it becomes: the mix of the file (volumes in
// both of the format's units, pan, the master) where the project's own controls (the strips'
// faders, the track headers' level cells) read it and where an export hears it. The routing
// and the mute automation of a file need no window: tests/core/CoreDawprojectMixTests.cpp.
#include "tests/app/AppDawprojectForm.h"
#include "tests/app/AppDawprojectWindow.h"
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

namespace dawproject_mix_tests
{
    using dawproject_window::peakBetween;
    using dawproject_window::exportOf;
}

using namespace dawproject_form_tests;

TEST_F (AppDawprojectForm, VolumesInBothUnitsAndTheMasterAreWhereTheProjectsControlsReadThem)
{
    using namespace dawproject_mix_tests;

    // Kick at 0.2 (linear, about -14 dB) plays the first second, Snare at -6 dB (decibel)
    // the third: the export's two levels differ as the two volumes do.
    const auto xml = formProject (
        formTrack ("t1", "Kick", "<Volume unit=\"linear\" value=\"0.2\" min=\"0\" max=\"2\" id=\"v1\"/>")
        + formTrack ("t2", "Snare", "<Volume unit=\"decibel\" value=\"-6\" id=\"v2\"/>")
        + formTrack ("t3", "Hat", "<Pan unit=\"normalized\" value=\"0.25\" min=\"0\" max=\"1\" id=\"p3\"/>")
        + "<Track contentType=\"audio notes\" loaded=\"true\" id=\"tm\" name=\"Master\">"
          "<Channel audioChannels=\"2\" role=\"master\" id=\"cm\"><Volume unit=\"linear\" value=\"0.5\" id=\"vm\"/></Channel></Track>",
        "<Clips track=\"t1\" id=\"k1\">" + formAudioClip (0.0, 2.0, "audio/kick.wav") + "</Clips>"
        "<Clips track=\"t2\" id=\"k2\">" + formAudioClip (4.0, 2.0, "audio/snare.wav") + "</Clips>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);

    const auto file = formArchive (home().getChildFile ("Mix.dawproject"), xml,
                                   { { "audio/kick.wav", formWav() }, { "audio/snare.wav", formWav() } });
    const auto project = dawsession::freeFolderBeside (file);
    dawsession::DawprojectImportReport report;
    juce::StringArray names;
    const auto result = dawsession::importDawproject (*engine, file, project, &names, &report);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (report.notes.contains ("the master's volume (-6.0 dB) is on the master fader; the master's own stage was set to 0 dB"))
        << report.notes.joinIntoString ("\n");

    auto w = std::make_unique<DawComponent> (project);
    qtest::pumpFor (30);
    ASSERT_NE (w->getEdit(), nullptr);

    const auto snapshot = w->buildFreshEditSnapshot();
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
        EXPECT_NEAR (track->getVolumePlugin()->getVolumeDb(), 0.0, 1.0e-4) << "no second stage turned down";

        bool found = false;
        for (const auto& record : *snapshot["tracks"].getArray())
            if (record["name"].toString() == name)
            {
                found = true;
                EXPECT_NEAR ((double) record["gain_db"], dB, 0.05) << "the snapshot";
            }
        EXPECT_TRUE (found);
    }

    EXPECT_NEAR (formTrackNamed (*w->getEdit(), "Hat")->getVolumePlugin()->getPan(), -0.5, 1.0e-4);
    EXPECT_NEAR (formTrackNamed (*w->getEdit(), "Snare")->getVolumePlugin()->getPan(), 0.0, 1.0e-4);

    auto* masterChain = w->getEdit()->getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (masterChain, nullptr);
    ChannelStrip masterStrip (nullptr, "master", "Master", w->getEdit()->getMasterVolumePlugin(), false,
                              PelPalette::trackColour (1), masterChain);
    EXPECT_NEAR (masterStrip.faderSource(), -6.02, 0.01);
    EXPECT_NEAR (w->getEdit()->getMasterVolumePlugin()->getVolumeDb(), 0.0, 1.0e-4);

    // What an export hears.
    double rate = 0.0;
    const auto heard = exportOf (*w, rate);
    ASSERT_GT (heard.getNumSamples(), 0);
    const auto kick = peakBetween (heard, rate, 0.1, 0.9), snare = peakBetween (heard, rate, 2.1, 2.9);
    ASSERT_GT (snare, 0.0f);
    // Both centred, so the pan law is the same for both: the levels differ as the volumes do,
    // and the master's -6 dB comes on top (the source's peak is 0.5).
    EXPECT_NEAR (juce::Decibels::gainToDecibels (kick / snare), 20.0 * std::log10 (0.2) + 6.0, 0.1);
    const auto centreLaw = juce::Decibels::gainToDecibels (snare) - juce::Decibels::gainToDecibels (0.5f) + 6.0 + 6.02;
    EXPECT_LE (centreLaw, 0.05) << "a centred track is not louder than its source";
    EXPECT_GE (centreLaw, -6.1) << "the master's -6 dB is heard once";

    dawsession::agentTurnActiveFlag() = false;
    w.reset();
}
