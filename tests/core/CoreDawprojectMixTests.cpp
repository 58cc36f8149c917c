// DAWproject files opened as the new project they become, on sessions with no window: the
// file's sends, returns, groups, solo and colours as the project's own routing, its volumes in
// both of the format's units, pan and master on the channels' chains, in the snapshot and where
// an export hears them, and its mute automation where an export hears it. (The strips' faders
// and the track headers' level cells reading the file's mix are the window's test,
// tests/app/AppDawprojectMixTests.cpp.)
#include "tests/core/CoreDawprojectFixture.h"

#include "daw/look/PelPalette.h"
#include "daw/session/DawprojectStructure.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>

using namespace dawproject_form_tests;

class CoreDawprojectForm : public AppDawprojectForm
{
};

class CoreDawprojectMix : public core_dawproject::DawprojectSessionTest
{
};

TEST_F (CoreDawprojectForm, SendsReturnsGroupsSoloAndColoursBecomeTheProjectsOwnRouting)
{
    auto send = [] (const char* destination, const char* type, double linear)
    {
        return juce::String ("<Send destination=\"") + destination + "\" type=\"" + type + "\"><Enable value=\"true\"/>"
               "<Volume unit=\"linear\" value=\"" + juce::String (linear) + "\"/></Send>";
    };

    // Drums holds Kick and Snare; Perc plays into Drums by its destination; Kick sends
    // after its fader at 0.5, Snare before it at 0.25, both to the Verb return.
    const auto structure = juce::String (
        "<Track contentType=\"audio\" loaded=\"true\" id=\"g1\" name=\"Drums\" color=\"#ff5706\">"
          "<Channel audioChannels=\"2\" role=\"submix\" id=\"g1c\"/>"
          "<Track contentType=\"audio\" loaded=\"true\" id=\"t1\" name=\"Kick\" color=\"#1060f0\">"
            "<Channel audioChannels=\"2\" role=\"regular\" destination=\"g1c\" id=\"t1c\"><Sends>") + send ("rc", "post", 0.5)
        + "</Sends></Channel></Track>"
          "<Track contentType=\"audio\" loaded=\"true\" id=\"t2\" name=\"Snare\">"
            "<Channel audioChannels=\"2\" role=\"regular\" solo=\"true\" destination=\"g1c\" id=\"t2c\"><Sends>" + send ("rc", "pre", 0.25)
        + "</Sends></Channel></Track>"
        "</Track>"
        "<Track contentType=\"audio\" loaded=\"true\" id=\"t3\" name=\"Perc\">"
          "<Channel audioChannels=\"2\" role=\"regular\" destination=\"g1c\" id=\"t3c\"/></Track>"
        "<Track contentType=\"audio\" loaded=\"true\" id=\"r1\" name=\"Verb\">"
          "<Channel audioChannels=\"2\" role=\"effect\" id=\"rc\"/></Track>";
    const auto xml = formProject (structure, {});
    QTEST_EXPECT_VALID_DAWPROJECT (xml);

    const auto file = formArchive (home().getChildFile ("Routing.dawproject"), xml);
    const auto project = dawsession::freeFolderBeside (file);
    juce::StringArray names;
    ASSERT_TRUE (dawsession::importDawproject (*engine, file, project, &names).wasOk());
    EXPECT_EQ (names.joinIntoString ("|"), "bus:Drums|Kick|Snare|Perc|return:Verb") << "the file's order: a group, then its members";

    auto edit = dawsession::loadEditForProject (*engine, project.getChildFile ("session.tracktionedit"), project, nullptr);
    ASSERT_NE (edit, nullptr);
    auto* bus = formTrackNamed (*edit, "bus:Drums");
    auto* verb = formTrackNamed (*edit, "return:Verb");
    ASSERT_NE (bus, nullptr);
    ASSERT_NE (verb, nullptr);

    for (const auto* member : { "Kick", "Snare", "Perc" })
        EXPECT_EQ (formTrackNamed (*edit, member)->getOutput().getDestinationTrack(), bus) << member;

    auto* aux = verb->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>();
    ASSERT_NE (aux, nullptr);

    struct Expected { const char* track; double dB; bool pre; };
    for (const auto& e : { Expected { "Kick", -6.02, false }, Expected { "Snare", -12.04, true } })
    {
        SCOPED_TRACE (e.track);
        auto* track = formTrackNamed (*edit, e.track);
        auto* sent = track->pluginList.findFirstPluginOfType<te::AuxSendPlugin>();
        ASSERT_NE (sent, nullptr);
        EXPECT_EQ (sent->getBusNumber(), aux->getBusNumber());
        EXPECT_NEAR (sent->getGainDb(), e.dB, 0.01);
        EXPECT_EQ (track->pluginList.indexOf (sent) < track->pluginList.indexOf (track->getVolumePlugin()), e.pre);
    }
    EXPECT_EQ (formTrackNamed (*edit, "Perc")->pluginList.findFirstPluginOfType<te::AuxSendPlugin>(), nullptr);

    EXPECT_TRUE (formTrackNamed (*edit, "Snare")->isSolo (false));
    EXPECT_FALSE (formTrackNamed (*edit, "Kick")->isSolo (false));

    // Colours: the palette's nearest swatch, one of the palette's own.
    const auto kickColour = formTrackNamed (*edit, "Kick")->getColour();
    EXPECT_EQ (kickColour, dawsession::nearestPaletteColour (juce::Colour (0xff1060f0)));
    bool inPalette = false;
    for (int i = 0; i < PelPalette::swatchCount; ++i)
        inPalette = inPalette || PelPalette::swatchColour (i) == kickColour;
    EXPECT_TRUE (inPalette);
    EXPECT_GT (kickColour.getBlue(), kickColour.getRed()) << "a blue stays blue";
    EXPECT_EQ (bus->getColour(), dawsession::nearestPaletteColour (juce::Colour (0xffff5706)));
}

TEST_F (CoreDawprojectMix, MuteAutomationSilencesTheTrackWhereItsPointsMuteItAndOnlyThere)
{
    // Keys plays four seconds of tone; its mute's points turn it off at beat 2 (1 s), on
    // again at beat 4 (2 s), and off from beat 6 (3 s).
    const auto xml = formProject (
        formTrack ("t1", "Keys", "<Mute value=\"false\" id=\"m1\"/>"),
        "<Lanes track=\"t1\" id=\"l1\">"
          "<Clips id=\"k1\"><Clip time=\"0\" duration=\"8\" playStart=\"0\">"
            "<Audio channels=\"1\" sampleRate=\"44100\" duration=\"4\"><File path=\"audio/keys.wav\"/></Audio></Clip></Clips>"
          "<Points id=\"a1\"><Target parameter=\"m1\"/>"
            "<BoolPoint time=\"0\" value=\"false\"/><BoolPoint time=\"2\" value=\"true\"/>"
            "<BoolPoint time=\"4\" value=\"false\"/><BoolPoint time=\"6\" value=\"true\"/></Points>"
        "</Lanes>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);

    const auto file = formArchive (home().getChildFile ("Muted.dawproject"), xml, { { "audio/keys.wav", formWav (4.0) } });
    const auto project = dawsession::freeFolderBeside (file);
    dawsession::DawprojectImportReport report;
    juce::StringArray names;
    const auto result = dawsession::importDawproject (*engine, file, project, &names, &report);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (report.leftBehind.isEmpty()) << report.leftBehind.joinIntoString ("; ");

    auto* opened = openProject (project);
    ASSERT_NE (opened, nullptr);
    auto* keys = formTrackNamed (*opened->edit(), "Keys");
    ASSERT_NE (keys, nullptr);
    EXPECT_FALSE (keys->isMuted (false)) << "the track's own mute stays off";

    double rate = 0.0;
    const auto heard = exportOf (*opened, rate);
    ASSERT_GT (heard.getNumSamples(), 0);

    // Away from the switches by more than a block's fade. The tone's peak is 0.5.
    struct Span { double from, to; bool audible; };
    const Span spans[] = { { 0.05, 0.95, true }, { 1.05, 1.95, false }, { 2.05, 2.95, true }, { 3.05, 3.95, false } };
    for (const auto& span : spans)
    {
        const auto peak = peakBetween (heard, rate, span.from, span.to);
        if (span.audible)
            EXPECT_GT (peak, 0.2f) << span.from << " s to " << span.to << " s is heard";
        else
            EXPECT_LT (peak, 1.0e-4f) << span.from << " s to " << span.to << " s is muted";
    }

}

TEST_F (CoreDawprojectMix, VolumesInBothUnitsPanAndTheMasterAreOnTheChainsInTheSnapshotAndInTheExport)
{
    // Kick at 0.2 (linear, about -14 dB) plays the first second, Snare at -6 dB (decibel)
    // the third: the export's two levels differ as the two volumes do.
    QTEST_EXPECT_VALID_DAWPROJECT (formMixVolumesProject());
    dawsession::DawprojectImportReport report;
    const auto project = importMixVolumes (*engine, home(), report);
    ASSERT_NE (project, juce::File());
    EXPECT_TRUE (report.notes.contains ("the master's volume (-6.0 dB) is on the master fader; the master's own stage was set to 0 dB"))
        << report.notes.joinIntoString ("\n");

    auto* s = openProject (project);
    ASSERT_NE (s, nullptr);
    auto& e = *s->edit();
    const auto snapshot = s->snapshot();
    const std::pair<const char*, double> levels[] = { { "Kick", 20.0 * std::log10 (0.2) }, { "Snare", -6.0 } };

    for (const auto& [name, dB] : levels)
    {
        SCOPED_TRACE (name);
        auto* track = formTrackNamed (e, name);
        ASSERT_NE (track, nullptr);
        auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
        ASSERT_NE (chain, nullptr);
        EXPECT_NEAR (chain->getStemGainDb(), dB, 0.01) << "the channel's level, which its fader and level cell read";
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

    EXPECT_NEAR (formTrackNamed (e, "Hat")->getVolumePlugin()->getPan(), -0.5, 1.0e-4);
    EXPECT_NEAR (formTrackNamed (e, "Snare")->getVolumePlugin()->getPan(), 0.0, 1.0e-4);

    auto* masterChain = e.getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (masterChain, nullptr);
    EXPECT_NEAR (masterChain->getStemGainDb(), -6.02, 0.01);
    EXPECT_NEAR (e.getMasterVolumePlugin()->getVolumeDb(), 0.0, 1.0e-4);

    // What an export hears.
    double rate = 0.0;
    const auto heard = exportOf (*s, rate);
    ASSERT_GT (heard.getNumSamples(), 0);
    const auto kick = peakBetween (heard, rate, 0.1, 0.9), snare = peakBetween (heard, rate, 2.1, 2.9);
    ASSERT_GT (snare, 0.0f);
    // Both centred, so the pan law is the same for both: the levels differ as the volumes do,
    // and the master's -6 dB comes on top (the source's peak is 0.5).
    EXPECT_NEAR (juce::Decibels::gainToDecibels (kick / snare), 20.0 * std::log10 (0.2) + 6.0, 0.1);
    const auto centreLaw = juce::Decibels::gainToDecibels (snare) - juce::Decibels::gainToDecibels (0.5f) + 6.0 + 6.02;
    EXPECT_LE (centreLaw, 0.05) << "a centred track is not louder than its source";
    EXPECT_GE (centreLaw, -6.1) << "the master's -6 dB is heard once";
}
