// The Engineer's plans and tracks from another project, through the real window and the real
// brain: a plan of three steps previewed, approved with a click and applied, with a step whose
// track the user deleted in between reported as skipped; another project's tracks browsed,
// one dragged in and heard, and one pasted from that project's window arriving with its
// devices, the one that cannot come along named.
#include "tests/app/AppEngineerBrainKit.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/FeedListing.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/StatusLines.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/timeline/ArrangeView.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace
{
    namespace te = tracktion::engine;

    class AppEngineerPlansProjects : public AppEngineerBrainTest
    {
    protected:
        juce::var run (const char* key, const juce::String& args)
        {
            return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
        }

        /** The device types of a track's chain, in order. */
        juce::StringArray chainTypes (const juce::String& track)
        {
            juce::StringArray types;

            if (auto* t = w->trackByExactName (track))
                if (auto* chain = t->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
                {
                    const auto described = chain->getChainVar();

                    if (auto* entries = described["entries"].getArray())
                        for (const auto& entry : *entries)
                            types.add (entry["type"].toString());
                }

            return types;
        }

        /** The first entry of that type in the track's chain (void when none). */
        juce::var chainEntry (const juce::String& track, const juce::String& type)
        {
            if (auto* t = w->trackByExactName (track))
                if (auto* chain = t->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
                {
                    const auto described = chain->getChainVar();

                    if (auto* entries = described["entries"].getArray())
                        for (const auto& entry : *entries)
                            if (entry["type"].toString() == type)
                                return entry;
                }

            return {};
        }

        /** The file the track's first clip plays. */
        juce::File clipFile (const juce::String& track)
        {
            if (auto* t = w->trackByExactName (track))
                for (auto* clip : t->getClips())
                    if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
                        return wave->getOriginalFile();

            return {};
        }

        /** The loudest sample of the edit's first half second, rendered. */
        float renderedPeak()
        {
            const auto out = render_graph_test::render (*w->getEdit(), 24000);
            return out.getMagnitude (0, out.getNumSamples());
        }
    };
}

//==============================================================================
TEST_F (AppEngineerPlansProjects, APlanIsPreviewedApprovedAndAppliedWithAStepTheUserMadeStaleSkipped)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [
        {"text": "That is a few changes at once; here is the plan.",
         "tools": [{"name": "propose_plan", "input": {"summary": "Kick down, snare left, vox muted.", "steps": [
             {"command": "track.set_gain", "args": {"track": "kick", "gain_db": -4}, "why": "the kick is too loud"},
             {"command": "track.set_pan", "args": {"track": "snare", "pan": -0.3}},
             {"command": "track.set_mute", "args": {"track": "vox", "muted": true}}]}}]}]})");
    open();

    for (const auto* name : { "kick", "snare", "vox" })
        ASSERT_TRUE ((bool) run ("track.add_blank", juce::String (R"({"name": ")") + name + R"("})")["ok"]) << name;

    say ("rebalance the drums and the vocal");
    ASSERT_TRUE (finish()) << feed();

    // Previewed: one row per step, and nothing changed yet.
    auto& panel = *w->engineerPanel;
    int previews = 0, offer = -1;

    for (size_t i = 0; i < panel.feed.blocks.size(); ++i)
    {
        const auto& b = panel.feed.blocks[i];
        previews += b.preview ? 1 : 0;

        if (b.kind == EngineerPanel::FeedView::verbs && b.offerDoIt)
            offer = (int) i;
    }

    EXPECT_EQ (previews, 3) << feed();
    ASSERT_GE (offer, 0) << feed();
    EXPECT_TRUE (feed().contains ("here is the plan")) << feed();
    EXPECT_EQ (service->messageBodies().size(), 1) << "the plan ends the turn";
    EXPECT_EQ (brainLines ("daw_reply"), 0) << "no command ran before the approval";
    EXPECT_DOUBLE_EQ (fader ("kick"), 0.0);
    EXPECT_FALSE (w->trackByExactName ("vox")->isMuted (false));

    // The user deletes the snare, then approves the plan with a click on "do it".
    ASSERT_TRUE ((bool) run ("track.delete", R"({"track": "snare"})")["ok"]);
    ASSERT_EQ (w->trackByExactName ("snare"), nullptr);
    w->setBounds (0, 0, 1400, 900);
    w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w->setVisible (true);
    run ("view.toggle_engineer", R"({"on": true})");
    w->resized();
    qtest::pumpUntil ([&] { return (size_t) offer < panel.feed.blocks.size() && panel.feed.blocks[(size_t) offer].offerDoIt; }, 10000);
    ASSERT_LT ((size_t) offer, panel.feed.blocks.size());
    ASSERT_TRUE (panel.feed.blocks[(size_t) offer].offerDoIt) << feed();
    panel.feed.scrollBlockIntoView (offer);
    std::optional<juce::Point<int>> doIt;
    juce::StringArray painted;

    // The rows fade in one after another: painted again until the offer's words are there.
    qtest::pumpUntil ([&]
    {
        juce::Image shot (juce::Image::RGB, juce::jmax (1, panel.feed.getWidth()), juce::jmax (1, panel.feed.getHeight()), true);
        juce::Graphics g (shot);
        panel.feed.paintEntireComponent (g, true);
        painted.clear();

        for (const auto& z : panel.feed.zones)
        {
            painted.add (juce::String (z.block) + ":" + juce::String (z.code));

            if (z.code == 3 && z.block == offer)
                doIt = z.area.getCentre();
        }

        return doIt.has_value();
    }, 10000);
    ASSERT_TRUE (doIt.has_value()) << "no \"do it\" painted; zones " << painted.joinIntoString (" ") << "\n" << feed();
    qtest::StatusLines lines (*w);
    {
        qtest::PeerMouse mouse (*w);
        mouse.click (panel.feed, *doIt);
    }
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->currentErrand == "apply_plan" || ! requestsOf ("apply_plan").isEmpty(); }, 10000));
    ASSERT_TRUE (finish()) << feed();

    // The two steps that still had their track ran; the snare's was skipped and said so.
    EXPECT_NEAR (fader ("kick"), -4.0, 0.01) << feed();
    EXPECT_TRUE (w->trackByExactName ("vox")->isMuted (false)) << feed();
    EXPECT_EQ (w->trackByExactName ("snare"), nullptr) << "a stale step never makes its track again";
    EXPECT_EQ (brainLines ("daw_reply"), 2);
    EXPECT_EQ (service->messageBodies().size(), 1) << "an approved plan runs as it was proposed, with no new question to the model";
    const EngineerPanel::FeedView::Block* progress = nullptr;

    for (const auto& b : panel.feed.blocks)
        if (b.kind == EngineerPanel::FeedView::plan)
            progress = &b;

    ASSERT_NE (progress, nullptr) << feed();
    EXPECT_EQ (progress->steps.size(), 3);
    EXPECT_EQ (progress->doneSteps, juce::Array<int> ({ 0, 2 })) << "the plan's line ticks off the steps that ran";
    EXPECT_TRUE (feed().contains (ebt::u8e ("1 step was skipped \xe2\x80\x94 what it pointed at moved since you approved it; ask again")))
        << feed();
    // The deleted snare changed the mix the plan was proposed on, and the end says so.
    EXPECT_TRUE (lines.waitFor (ebt::u8e ("partly applied \xe2\x80\x94 note: the mix changed since this plan was proposed")))
        << lines.all();
    w->removeFromDesktop();
}

//==============================================================================
TEST_F (AppEngineerPlansProjects, AnotherProjectsTracksAreBrowsedDraggedInHeardAndPastedWithTheirDevices)
{
    serve (R"({"keys": [")" + ebt::goodKey + R"("], "answers": [{"text": "unused"}]})");

    // Another project: Kick and Vox, each with a file of its own inside it and a compressor;
    // Vox also ducks under Kick.
    const auto other = folderInHome ("Other");
    w = std::make_unique<DawComponent> (other);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->getEdit() != nullptr; }, 10000));
    w->stopSessionTimer();
    const auto audio = other.getChildFile ("Audio");
    ASSERT_TRUE (audio.createDirectory());
    const auto kick = render_graph_test::writeSource (audio, "Kick", render_graph_test::dc (0.5f, 48000));
    const auto vox = render_graph_test::writeSource (audio, "Vox", render_graph_test::dc (0.25f, 48000));
    w->dropAudioClip (kick, {}, 0.0, true, false, nullptr);
    w->dropAudioClip (vox, {}, 0.0, true, false, nullptr);
    ASSERT_NE (w->trackByExactName ("Kick"), nullptr);
    ASSERT_NE (w->trackByExactName ("Vox"), nullptr);
    ASSERT_TRUE ((bool) run ("device.add", R"({"track": "Kick", "type": "comp", "params": {"ratio": 4}})")["ok"]);
    ASSERT_TRUE ((bool) run ("device.add", R"({"track": "Vox", "type": "comp"})")["ok"]);
    ASSERT_TRUE ((bool) run ("device.add", R"({"track": "Vox", "type": "duck"})")["ok"]);
    ASSERT_TRUE ((bool) run ("duck.set_key", R"({"stem": "Vox", "key": "Kick"})")["ok"]);
    ASSERT_EQ (chainTypes ("Vox"), juce::StringArray ({ "comp", "duck" }));
    const juce::Colour kickColour (0xff2a9d8f);
    w->trackByExactName ("Kick")->setColour (kickColour);
    ASSERT_TRUE (w->saveSession());
    ASSERT_TRUE ((bool) run ("clip.copy", R"({"track": "Vox"})")["ok"]);
    w.reset();

    // This project, empty and silent.
    open();
    EXPECT_LT (renderedPeak(), 1.0e-6f);
    const auto song = folderInHome ("Song");

    // A track pasted from the other project's window arrives with its chain; the duck keyed by
    // a Kick this project does not have is named as dropped.
    qtest::StatusLines lines (*w);
    ASSERT_TRUE ((bool) run ("clip.paste", "{}")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! requestsOf ("project_import").isEmpty(); }, 20000));
    ASSERT_TRUE (finish()) << lines.all();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->trackByExactName ("Vox") != nullptr && chainTypes ("Vox").size() > 0; }, 10000))
        << lines.all();
    EXPECT_EQ (chainTypes ("Vox"), juce::StringArray ({ "comp" }));
    EXPECT_EQ (clipFile ("Vox"), song.getChildFile ("Imported/Vox.wav"));
    EXPECT_TRUE (lines.waitFor ([] (const juce::String& line)
                                { return line.startsWith ("imported Vox from Other") && line.contains ("dropped: duck (keyed by Kick)"); }))
        << lines.all();

    // Browsed: "Browse another project folder" in the browser, the other folder chosen; the
    // other project's tracks are listed with their devices.
    ASSERT_NE (w->browser, nullptr);
    w->browser->chooseFolder = [other] (std::function<void (const juce::File&)> done) { done (other); };
    w->browser->browseRow.triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! requestsOf ("project_peek").isEmpty(); }, 20000)) << lines.all();
    EXPECT_EQ (w->browser->lastFolderTitle, "Browse another project folder");
    ASSERT_TRUE (finish());
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->browser->libraryProjectItems ({}).size() == 2; }, 10000)) << lines.all();
    const auto rows = w->browser->libraryProjectItems ({});
    EXPECT_EQ (rows[0].label, "Kick");
    EXPECT_EQ (rows[0].detail, "comp");
    EXPECT_EQ (rows[1].label, "Vox");
    EXPECT_EQ (rows[1].detail, ebt::u8e ("comp \xc2\xb7 duck"));
    EXPECT_EQ (w->idleDisplayText(), ebt::u8e ("browsing Other \xc2\xb7 2 tracks \xe2\x80\x94 drag one in"))
        << "the browse ends on what it found";

    // Dragged in below the lanes: the file is copied into this project and the track plays it,
    // its compressor with it.
    w->setSize (1400, 900);
    auto& view = *w->arrangeView;
    const int lanes = view.ordinaryLaneCount();
    const int below = view.laneTop (lanes - 1) + view.laneH (lanes - 1) + 6;
    view.itemDropped (juce::DragAndDropTarget::SourceDetails (rows[0].drag, w->browser.get(), { 200, below }));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return requestsOf ("project_import").size() == 2; }, 20000));
    ASSERT_TRUE (finish());
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->trackByExactName ("Kick") != nullptr && chainTypes ("Kick").size() > 0; }, 10000))
        << lines.all();
    EXPECT_EQ (chainTypes ("Kick"), juce::StringArray ({ "comp" }));
    EXPECT_EQ ((double) chainEntry ("Kick", "comp").getProperty ("ratio", 0.0), 4.0) << "the compressor comes with its settings";
    const auto copy = song.getChildFile ("Imported/Kick.wav");
    EXPECT_EQ (clipFile ("Kick"), copy);
    EXPECT_TRUE (copy.hasIdenticalContentTo (kick));
    EXPECT_EQ (w->trackByExactName ("Kick")->getColour(), kickColour) << "the colour the browse showed comes along";

    // Heard: each of the two on the rendered mix, the Kick (at 0.5) above the Vox (at 0.25).
    w->trackByExactName ("Vox")->setMute (true);
    const auto kickAlone = renderedPeak();
    EXPECT_GT (kickAlone, 0.05f);
    w->trackByExactName ("Kick")->setMute (true);
    EXPECT_LT (renderedPeak(), 1.0e-6f) << "what was heard was the Kick";
    w->trackByExactName ("Vox")->setMute (false);
    const auto voxAlone = renderedPeak();
    EXPECT_GT (voxAlone, 0.02f) << "the pasted Vox plays its copy";
    EXPECT_GT (kickAlone, voxAlone);

    // The other Vox's chain taken onto this one: now that this project has a Kick, the duck
    // keyed by it comes along too.
    ASSERT_TRUE ((bool) run ("project.import_chain", "{\"dir\": " + juce::JSON::toString (other.getFullPathName())
                                                     + R"(, "track": "Vox", "onto": "Vox"})")["ok"]);
    ASSERT_TRUE (finish());
    ASSERT_TRUE (qtest::pumpUntil ([this] { return chainTypes ("Vox").size() == 2; }, 10000)) << lines.all();
    EXPECT_EQ (chainTypes ("Vox"), juce::StringArray ({ "comp", "duck" }));
    EXPECT_EQ (chainEntry ("Vox", "duck")["key_stem_id"].toString(), "Kick");
    EXPECT_TRUE (lines.waitFor ("chain of Vox (Other) onto Vox")) << lines.all();

    // A chain with nowhere to go is refused in the brain's own words, and nothing changes.
    ASSERT_TRUE ((bool) run ("project.import_chain", "{\"dir\": " + juce::JSON::toString (other.getFullPathName())
                                                     + R"(, "track": "Kick", "onto": "Nobody"})")["ok"]);
    ASSERT_TRUE (finish());
    EXPECT_TRUE (lines.waitFor (ebt::u8e ("\xe2\x9a\xa0 this project has no track Nobody to take the chain"))) << lines.all();
    EXPECT_EQ (chainTypes ("Kick"), juce::StringArray ({ "comp" }));
}
