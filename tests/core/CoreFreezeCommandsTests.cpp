// Freezing a track to its render and back, and bouncing a range of a track into a new
// track, run by key on a headless session: the replies and refusals, the files written, what
// the host is told, and what a render of the edit sounds like afterwards.
#include "daw/core/ChannelOps.h"
#include "daw/session/DawConsolidate.h"
#include "daw/session/DawTrackRouting.h"
#include "tests/core/CoreRenderFixture.h"
#include "tests/support/QueuedRegistrations.h"

#include "engine/graph/TrackFreeze.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <limits>
#include <thread>

namespace core_freeze_commands_tests
{
    namespace te = tracktion::engine;
    using core_channel::errorOf;
    using core_channel::expectOk;
    using core_channel::text;

    /** Keeps what a render told it, and answers the selected span it is given. */
    struct RenderHost : qtest::KeepingHost
    {
        std::optional<juce::Range<double>> arrangementSelection() const override { return selected; }
        // The names are kept in the order the tracks were made, which can differ from their order
        // in the edit.
        void trackRendered (te::AudioTrack& track) override { rendered.add (track.getName()); ++trackRebuilds; }

        std::shared_ptr<dawcore::RenderHold> holdForRender (const juce::String& name, const char* reason, const char* prefix) override
        {
            // The parts join to one line such as "Freezing Vox (a track freeze)", so a test can
            // compare the prefix, the name and the reason together.
            holds.add (juce::String (prefix) + name + " (" + reason + ")");

            // Calling an empty std::function throws, and most tests leave it unset.
            if (whileHeld != nullptr)
                whileHeld();

            // The base makes the hold after the callback has run, so the callback sees the
            // session's own state of rendering and not the effect of this hold.
            return KeepingHost::holdForRender (name, reason, prefix);
        }

        // Empty means that nothing is selected. A bounce without usable times then has no span to
        // take from the host.
        std::optional<juce::Range<double>> selected;
        juce::StringArray rendered, holds;
        /** Runs while the host holds a render, before the render starts. */
        std::function<void()> whileHeld;
    };

    /** The channel tracks on the program's engine, with a host that keeps what a render told it. */
    class CoreFreezeCommands : public core_render::RenderSessionTest
    {
    protected:
        RenderHost renderHost;

        dawcore::SessionHost& hostForSession() override { return renderHost; }

        juce::Array<juce::File> keptFreezeFiles()
        {
            // The true makes the search go into subfolders, so the files are found however deep
            // they lie below .frozen.
            return session->folder().getChildFile (".frozen").findChildFiles (juce::File::findFiles, true, "*.freeze");
        }

        juce::File bounceFolder()
        {
            // An edit with no file of its own has no folder to write beside, and the system's
            // temporary folder is used instead.
            const auto file = edit().getEditFile();
            return file == juce::File() ? juce::File::getSpecialLocation (juce::File::tempDirectory) : file.getParentDirectory();
        }

        // The returns and buses are audio tracks too, so their names appear in this list after the
        // ordinary ones.
        juce::StringArray trackOrder()
        {
            juce::StringArray names;

            for (auto* t : te::getAudioTracks (edit()))
                names.add (t->getName());

            return names;
        }
    };
}

using namespace core_freeze_commands_tests;

TEST_F (CoreFreezeCommands, AFrozenTrackSoundsAsBeforeAndRefusesANewLevelUntilUnfrozen)
{
    const auto before = render();
    EXPECT_EQ (juce::JSON::toString (run ("track.freeze", R"({"track": "Vox"})"), true), R"({"ok": true})");
    // A single track is frozen as individualFreeze. The bus test below expects groupFreeze, so the
    // kind is checked and not just that it is frozen.
    EXPECT_TRUE (vox->isFrozen (te::FreezeType::individualFreeze));
    EXPECT_TRUE (te::track_freeze::getFreezeFile (*vox).existsAsFile());
    EXPECT_TRUE (te::track_freeze::getPreFaderFreezeFile (*vox).existsAsFile()) << "Vox sends before its fader";
    // Two files because Vox has a send before its fader: one holds the track's output, the other
    // the signal that send takes.
    EXPECT_EQ (keptFreezeFiles().size(), 2) << "the freeze files are kept in the project's .frozen folder";
    EXPECT_EQ (renderHost.holds.joinIntoString (","), juce::String::fromUTF8 ("Freezing Vox (a track freeze)"));

    const auto after = render();
    // Two silent renders would also be equal, so the level is checked before the comparison can
    // count for something.
    EXPECT_GT (qtest::audio::rms (before), 0.1f);
    EXPECT_LT (largestDifference (before, after), 1.0e-6f) << "the freeze file plays what the track played, send included";

    EXPECT_EQ (errorOf (run ("track.set_gain", R"({"track": "Vox", "gain_db": -6})")),
               text ("Vox is frozen \xe2\x80\x94 it plays its freeze file, so a new level would change what is exported and nothing "
                     "you hear. Unfreeze it first - the freeze key on its header"));

    // Its clips no longer play: a muted clip changes nothing while frozen.
    vox->getClips().getFirst()->setMuted (true);
    EXPECT_LT (largestDifference (before, render()), 1.0e-6f);
    vox->getClips().getFirst()->setMuted (false);

    EXPECT_EQ (juce::JSON::toString (run ("track.freeze", R"({"track": "Vox", "on": false})"), true), R"({"ok": true})");
    EXPECT_FALSE (vox->isFrozen (te::FreezeType::anyFreeze));
    // Unfreezing removes both files. Were one left, a later count of the kept files would be
    // wrong.
    EXPECT_TRUE (keptFreezeFiles().isEmpty());
    // The same command that was refused while frozen goes through now, so the refusal depended on
    // the freeze alone.
    expectOk (run ("track.set_gain", R"({"track": "Vox", "gain_db": -6})"));
}

TEST_F (CoreFreezeCommands, WhileARenderRunsEditsAreRefusedWithItsLabelAndItsStepsAreTheUsers)
{
    struct Case { const char* key; const char* args; const char* label; };
    const Case cases[] = {
        { "track.freeze", R"({"track": "Vox"})", "a track freeze" },
        { "track.bounce", R"({"track": "Kick"})", "a bounce" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // These start at the opposite of what is expected during the render. If the callback did
        // not run, the label would still be null and the two flags would fail their checks.
        juce::var during;
        bool turnDuring = true, renderingDuring = false;
        const char* labelDuring = nullptr;
        // The callback runs inside the outer command, at the moment the host is asked to hold. The
        // level change in it is therefore a second command sent in the middle of the first.
        renderHost.whileHeld = [&]
        {
            labelDuring = session->renderLabel();
            renderingDuring = session->rendering();
            turnDuring = session->turns().active().load();
            during = run ("track.set_gain", R"({"track": "Kick", "gain_db": -3})");
        };

        // Raised as it would be in an agent's turn, so that the render has a flag to lower and put
        // back.
        session->turns().active() = true;
        expectOk (run (c.key, c.args));
        // The callback refers to locals of this pass, so it is dropped before they go out of
        // scope.
        renderHost.whileHeld = nullptr;

        // Compares the text and not the pointers. A label left at null fails as well.
        EXPECT_STREQ (labelDuring, c.label);
        EXPECT_TRUE (renderingDuring) << "what rests during a render sees it";
        EXPECT_FALSE (turnDuring) << "the render's own steps are the user's";
        EXPECT_EQ (errorOf (during), juce::String (c.label) + text (" is rendering \xe2\x80\x94 try again when it has finished (a few seconds)"));
        EXPECT_TRUE (session->turns().active().load()) << "the turn's flag is back as the render found it";
        session->turns().active() = false;
        // A null label is how the session says that no render is running.
        EXPECT_EQ (session->renderLabel(), nullptr);
        EXPECT_FALSE (session->rendering());
        expectOk (run ("track.set_gain", R"({"track": "Kick", "gain_db": -3})"));
    }
}

TEST_F (CoreFreezeCommands, FreezeRefusalsNameTheTrack)
{
    // Kick now feeds Vox, which is an ordinary track. Its freeze is refused, and the reply points
    // to the track it plays into.
    kick->getOutput().setOutputToTrack (vox);
    EXPECT_EQ (errorOf (run ("track.freeze", R"({"track": "Kick"})")),
               text ("cannot freeze Kick: its output feeds another track \xe2\x80\x94 freeze the bus it plays into instead"));
    EXPECT_EQ (errorOf (run ("track.freeze", R"({"track": "Nope"})")), "no track Nope");
    EXPECT_EQ (errorOf (run ("track.freeze", "{}")), "needs a track");

    // A take being recorded holds every render back.
    renderHost.taking = true;
    // Vox can be frozen and bounced in the other tests, so the take is the one reason for these
    // two refusals.
    EXPECT_EQ (errorOf (run ("track.freeze", R"({"track": "Vox"})")), dawcore::channelops::stopRecordingFirst);
    EXPECT_EQ (errorOf (run ("track.bounce", R"({"track": "Vox"})")), dawcore::channelops::stopRecordingFirst);
    renderHost.taking = false;
    // The refusals come before the host is asked to hold, so a refused command does not stop
    // playback for a render that will not happen.
    EXPECT_TRUE (renderHost.holds.isEmpty()) << "nothing was rendered";
}

TEST_F (CoreFreezeCommands, AFreezeWhoseRenderStallsIsStoppedAndLeftUnfrozen)
{
    // Put at the front of the list, so the delay comes before the rest of the track's plug-ins.
    render_graph_test::addPlugin (*vox, app_render::SlowBlocks::xmlTypeName, 0);

    // The first block sleeps past the one-second window, so the progress stops advancing
    // while no background job runs.
    dawsession::g_renderStallSeconds = 1.0;
    // The first block sleeps 1800 ms against a window of 1000 ms, which leaves 800 ms to spare on
    // a slow machine. Later blocks are not delayed, so a render that was not stopped would run to
    // its end and the freeze would succeed.
    app_render::SlowBlocks::onBlock = [] (int block) { if (block == 0) std::this_thread::sleep_for (std::chrono::milliseconds (1800)); };
    auto* ui = dynamic_cast<dawsession::DawUIBehaviour*> (&engine->getUIBehaviour());
    ASSERT_NE (ui, nullptr);
    // A job still running would take away the condition the stall depends on, so the test stops
    // here rather than fail later for an unclear reason.
    ASSERT_EQ (engine->getBackgroundJobs().getNumJobs(), 0);

    const auto error = errorOf (run ("track.freeze", R"({"track": "Vox"})"));
    // Just the beginning is compared, up to the dash. What follows it is printed on failure but
    // not pinned.
    EXPECT_TRUE (error.startsWith (text ("could not freeze Vox: the render stopped moving \xe2\x80\x94 "))) << error;
    EXPECT_EQ (ui->onTaskProgress, nullptr) << "the hook goes with the freeze call";
    // A stopped freeze must leave neither the frozen state nor its file, otherwise the track would
    // play an unfinished render.
    EXPECT_FALSE (vox->isFrozen (te::FreezeType::anyFreeze));
    EXPECT_FALSE (te::track_freeze::getFreezeFile (*vox).existsAsFile());
}

TEST_F (CoreFreezeCommands, AGroupFreezeHoldsWhatPlaysIntoTheBusAndRefusesABounceOfIt)
{
    // Kick is routed into the bus first, so that the group's freeze has something to hold and the
    // later bounce of Kick meets a frozen destination.
    kick->getOutput().setOutputToTrack (bus);
    const auto before = render();
    expectOk (run ("track.freeze", R"({"track": "bus:Drums"})"));
    EXPECT_TRUE (bus->isFrozen (te::FreezeType::groupFreeze));
    EXPECT_LT (largestDifference (before, render()), 1.0e-6f);

    // Kick itself is not frozen. The refusal looks at where it plays to, because the bounce would
    // undo the freeze of the bus.
    EXPECT_EQ (errorOf (run ("track.bounce", R"({"track": "Kick"})")),
               text ("Kick plays into bus:Drums, which is frozen \xe2\x80\x94 a bounce would unfreeze it. Unfreeze it first - the freeze key on its header"));
}

TEST_F (CoreFreezeCommands, BouncingTwiceWritesNumberedFilesAndPlacesEachTrackRightAfterTheSource)
{
    const auto folder = bounceFolder();

    // The reference: the edit's renderer on Vox alone over the clip's span.
    const auto reference = home().getChildFile ("reference.wav");
    {
        // The enclosing braces end this object's effect before the bounces run, so they start from
        // the track's own routing.
        dawsession::ScopedDirectOutput direct (*vox);
        dawsession::RenderOptions o;
        o.track = vox;
        o.bitDepth = 32;
        o.start = 0.0;
        // The span ends with the clip, as the bounces without times do, so the files can be
        // compared sample by sample.
        o.end = core_channel::clipSeconds;
        ASSERT_TRUE (dawsession::renderEditToFile (*engine, edit(), reference, o));
    }

    EXPECT_EQ (juce::JSON::toString (run ("track.bounce", R"({"track": "Vox"})"), true), R"({"ok": true, "track": "Vox bounce"})");
    EXPECT_EQ (juce::JSON::toString (run ("track.bounce", R"({"track": "Vox"})"), true), R"({"ok": true, "track": "Vox bounce 2"})");
    // The second bounce stands ahead of the first, since a new track goes directly after Vox and
    // pushes the older one along.
    EXPECT_EQ (trackOrder().joinIntoString (","), "Vox,Vox bounce 2,Vox bounce,Kick,return:A,bus:Drums");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "bounce to new track");
    // This is the order of making, the reverse of the order of the two tracks in the edit.
    EXPECT_EQ (renderHost.rendered.joinIntoString (","), "Vox bounce,Vox bounce 2") << "the host shows each new track";
    EXPECT_EQ (renderHost.holds.joinIntoString (","), "Bouncing Vox (a bounce),Bouncing Vox (a bounce)");
    // The brain hears of each bounced file: the session queues it.
    EXPECT_EQ (qtest::queuedRegistrations (*session).joinIntoString (","),
               "Vox bounce " + folder.getChildFile ("Vox bounce.wav").getFullPathName() + ",Vox bounce 2 "
                   + folder.getChildFile ("Vox bounce 2.wav").getFullPathName());
    EXPECT_EQ (session->brainLink().registeredStems.count ("Vox bounce 2"), 1u);

    double referenceRate = 0;
    const auto expected = qtest::audio::read (reference, &referenceRate);

    for (const char* name : { "Vox bounce", "Vox bounce 2" })
    {
        const auto file = folder.getChildFile (juce::String (name) + ".wav");
        ASSERT_TRUE (file.existsAsFile()) << name;
        // The reader takes over the stream, which is why it is released to it. The true has the
        // stream deleted if no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        // A depth of 32 bits alone could also be whole numbers, so the sample type is checked
        // separately.
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->sampleRate, referenceRate);

        const auto bounced = qtest::audio::read (file);
        // The lengths are compared before the samples, because a difference taken over two buffers
        // of unequal length would say little.
        EXPECT_EQ (bounced.getNumSamples(), expected.getNumSamples());
        // Exactly zero is expected: the same renderer made both files over the same span. The
        // level check that follows rules out two silent files.
        EXPECT_EQ (largestDifference (bounced, expected), 0.0f) << name;
        EXPECT_GT (qtest::audio::rms (bounced), 0.1f);

        auto* track = session->tracks().trackById (name);
        ASSERT_NE (track, nullptr);
        // Stops the test before the first clip is read by index.
        ASSERT_EQ (track->getClips().size(), 1);
        EXPECT_DOUBLE_EQ (track->getClips()[0]->getPosition().getStart().inSeconds(), 0.0);
        EXPECT_NEAR (track->getClips()[0]->getPosition().getEnd().inSeconds(), core_channel::clipSeconds, 1.0e-9);
        EXPECT_NE (track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>(), nullptr) << "the new track has its chain";
    }
}

TEST_F (CoreFreezeCommands, APrintPlaysIntoTheBusAndTheReturnItsSourceFedSoTheMixSoundsTheSame)
{
    // Kick plays into the drum bus, turned down 12 dB there; Vox sends to the return.
    kick->getOutput().setOutputToTrack (bus);
    // At -12 dB the bus passes about a quarter of the amplitude. A print that went around the bus
    // would be about four times too loud and fail the comparison.
    expectOk (run ("track.set_gain", R"({"track": "bus:Drums", "gain_db": -12})"));
    const auto before = render();

    // Each printed, as Auto Mix prints a part, and its source muted.
    EXPECT_EQ (juce::JSON::toString (run ("track.bounce", R"({"track": "Kick", "register": false})"), true).contains ("Kick bounce"), true);
    EXPECT_EQ (juce::JSON::toString (run ("track.bounce", R"({"track": "Vox", "register": false})"), true).contains ("Vox bounce"), true);
    EXPECT_TRUE (qtest::queuedRegistrations (*session).isEmpty()) << "an unregistered print is not handed to the brain: "
                                                                  << qtest::queuedRegistrations (*session).joinIntoString (" | ");
    auto* kickPrint = session->tracks().trackById ("Kick bounce");
    auto* voxPrint = session->tracks().trackById ("Vox bounce");
    ASSERT_NE (kickPrint, nullptr);
    ASSERT_NE (voxPrint, nullptr);
    // The print takes over its source's destination, so the bus's level applies to it once, as it
    // did to Kick.
    EXPECT_EQ (kickPrint->getOutput().getDestinationTrack(), bus);
    // The sources are muted so that a part is not heard twice, from the source and from its print.
    expectOk (run ("track.set_mute", R"({"track": "Kick", "muted": true})"));
    expectOk (run ("track.set_mute", R"({"track": "Vox", "muted": true})"));

    // Heard: the prints make the mix their sources made, the bus's level and the return's
    // echo of Vox included.
    // (The prints are files at the render's rate, played here at another: their level is
    // compared, not each sample.)
    const auto after = render();
    EXPECT_GT (qtest::audio::rms (after), 0.05f);
    // One percent of the level is about 0.09 dB, enough for the change of sample rate and far less
    // than a lost send or bus level would make.
    EXPECT_NEAR (qtest::audio::rms (after), qtest::audio::rms (before), 0.01f * qtest::audio::rms (before));

    // Without the return, the prints still sound as their sources did: the send made the rest.
    expectOk (run ("track.set_mute", R"({"track": "return:A", "muted": true})"));
    const auto dry = render();
    // The level must fall by at least 3 percent, about 0.26 dB, when the return is muted. If the
    // print had no working send, muting the return would change nothing.
    EXPECT_LT (qtest::audio::rms (dry), 0.97f * qtest::audio::rms (after)) << "the Vox print's send is heard";

    te::AuxSendPlugin* send = nullptr;
    for (auto* plugin : voxPrint->pluginList)
        if (auto* found = dynamic_cast<te::AuxSendPlugin*> (plugin))
            send = found;
    ASSERT_NE (send, nullptr);
    EXPECT_EQ (send->getBusNumber(), 1);
    // Vox's fader was not moved in this test, so the print's send has the same gain as the
    // source's. The next test covers a fader that is turned down.
    EXPECT_FLOAT_EQ (send->getGainDb(), core_channel::sendDb);
}

TEST_F (CoreFreezeCommands, APrintsSendsReachTheReturnAtTheirSourcesLevelOnEitherSideOfATurnedDownFader)
{
    // Vox's fader is 9 dB down and it sends to the return before the fader, then after it:
    // the print carries the fader in its audio, and the return must still hear what it heard.
    struct Case { const char* name; bool preFader; };
    for (const auto& c : { Case { "pre-fader", true }, Case { "post-fader", false } })
    {
        SCOPED_TRACE (c.name);
        ASSERT_NE (vox->getVolumePlugin(), nullptr);
        // Set in both passes, so that a pass does not depend on what the one before left.
        vox->getVolumePlugin()->setVolumeDb (-9.0f);

        if (! c.preFader)
        {
            // The old send goes first, otherwise Vox would feed the return twice, once on either
            // side of the fader.
            voxSend->removeFromParent();
            auto send = edit().getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
            voxSend = dynamic_cast<te::AuxSendPlugin*> (send.get());
            ASSERT_NE (voxSend, nullptr);
            voxSend->setBusNumber (1);
            voxSend->setGainDb (core_channel::sendDb);
            // The index is worked out for a send after the fader, which is what the false asks
            // for. Until the list holds the plug-in, the local pointer keeps it alive.
            vox->pluginList.insertPlugin (send, dawsession::sendInsertIndex (*vox, false));
        }

        const int volumeAt = vox->pluginList.indexOf (vox->getVolumePlugin());
        // Checks the real order in the list, so a send placed on the wrong side stops the pass
        // instead of testing the same case twice.
        ASSERT_EQ (vox->pluginList.indexOf (voxSend) < volumeAt, c.preFader);

        // Heard with Kick muted: Vox through its fader, and the return's copy of it.
        expectOk (run ("track.set_mute", R"({"track": "Kick", "muted": true})"));
        const auto before = render();
        // Runs at once and lifts the return's mute again before it gives back the render, so the
        // bounce below starts from the same mix as the first render.
        const auto dryBefore = [&]
        {
            expectOk (run ("track.set_mute", R"({"track": "return:A", "muted": true})"));
            const auto dry = render();
            expectOk (run ("track.set_mute", R"({"track": "return:A", "muted": false})"));
            return dry;
        }();
        // The return must raise the level by at least a fifth, about 1.6 dB. With a quieter
        // return, a wrong send level could hide inside the one percent allowed further down.
        ASSERT_GT (qtest::audio::rms (before), 1.2f * qtest::audio::rms (dryBefore)) << "the return must be heard for this to mean anything";

        const auto reply = juce::JSON::toString (run ("track.bounce", R"({"track": "Vox", "register": false})"), true);
        ASSERT_TRUE (reply.contains ("Vox bounce")) << reply;
        auto* print = session->tracks().trackById ("Vox bounce");
        ASSERT_NE (print, nullptr);
        expectOk (run ("track.set_mute", R"({"track": "Vox", "muted": true})"));

        // The print's send sits on its source's side of the print's own fader.
        te::AuxSendPlugin* copy = nullptr;
        for (auto* plugin : print->pluginList)
            if (auto* found = dynamic_cast<te::AuxSendPlugin*> (plugin))
                copy = found;
        ASSERT_NE (copy, nullptr);
        // The order is read from the print's own list, against its own fader, and must match the
        // side the source's send was on.
        EXPECT_EQ (print->pluginList.indexOf (copy) < print->pluginList.indexOf (print->getVolumePlugin()), c.preFader);

        const auto after = render();
        // The print's audio already carries the 9 dB cut. Before the fader, the source's send took
        // the uncut signal, so the copy has to make up those 9 dB. After the fader, the source's
        // send took the cut signal too, and nothing has to be made up.
        EXPECT_NEAR (qtest::audio::rms (after), qtest::audio::rms (before), 0.01f * qtest::audio::rms (before));

        // Back to the source for the next case.
        expectOk (run ("track.set_mute", R"({"track": "Vox", "muted": false})"));
        expectOk (run ("track.set_mute", R"({"track": "Kick", "muted": false})"));
        // The print is removed so that it adds nothing to the next pass's renders and the lookup
        // by name finds that pass's own print.
        print->edit.deleteTrack (print);
    }
}

TEST_F (CoreFreezeCommands, BounceRangesRefusalsAndTheUnregisteredForm)
{
    EXPECT_EQ (errorOf (run ("track.bounce", R"({"track": "master"})")), "bounce needs a regular track");
    EXPECT_EQ (errorOf (run ("track.bounce", R"({"track": "bus:Drums"})")), "bounce needs a regular track");
    EXPECT_EQ (errorOf (run ("track.bounce", R"({"track": "Nope"})")), "no such track: Nope");
    // A track with no clips has no span to render, which is the case refused next.
    lane ("Empty");
    EXPECT_EQ (errorOf (run ("track.bounce", R"({"track": "Empty"})")), "nothing to bounce");

    // Only a start: the clips' span.
    auto reply = run ("track.bounce", R"({"track": "Vox", "start_s": 0.5, "register": false})");
    EXPECT_TRUE ((bool) reply["ok"]);
    // With register set to false the reply says so and names the file, so that the caller can use
    // it directly.
    EXPECT_FALSE ((bool) reply["registered"]);
    EXPECT_EQ (reply["file"].toString(), bounceFolder().getChildFile ("Vox bounce.wav").getFullPathName());
    auto* made = session->tracks().trackById ("Vox bounce");
    ASSERT_NE (made, nullptr);
    // The start of 0.5 s is not used on its own. A range needs both times, and the clip still
    // begins at 0.
    EXPECT_DOUBLE_EQ (made->getClips()[0]->getPosition().getStart().inSeconds(), 0.0);

    // Both times: that range.
    reply = run ("track.bounce", R"({"track": "Vox", "start_s": 0.5, "end_s": 1.25})");
    made = session->tracks().trackById ("Vox bounce 2");
    ASSERT_NE (made, nullptr);
    EXPECT_DOUBLE_EQ (made->getClips()[0]->getPosition().getStart().inSeconds(), 0.5);
    EXPECT_DOUBLE_EQ (made->getClips()[0]->getPosition().getEnd().inSeconds(), 1.25);
    // A registered bounce leaves this property out altogether, so its being there marks the
    // unregistered form.
    EXPECT_FALSE (reply.hasProperty ("registered"));

    // The upper limit that follows in the text is not compared. A start below zero is refused
    // rather than moved to zero.
    EXPECT_TRUE (errorOf (run ("track.bounce", R"({"track": "Vox", "start_s": -1, "end_s": 1})"))
                     .startsWith ("track.bounce: start_s -1 is outside 0.."));

    // No times (or an end before the start): the span the host shows selected.
    renderHost.selected = juce::Range<double> (0.25, 0.75);
    // The end of 1.0 s lies before the start of 1.5 s, so the pair is dropped without a refusal
    // and the selection from 0.25 to 0.75 s is bounced.
    expectOk (run ("track.bounce", R"({"track": "Vox", "start_s": 1.5, "end_s": 1.0})"));
    made = session->tracks().trackById ("Vox bounce 3");
    ASSERT_NE (made, nullptr);
    EXPECT_DOUBLE_EQ (made->getClips()[0]->getPosition().getStart().inSeconds(), 0.25);
    EXPECT_DOUBLE_EQ (made->getClips()[0]->getPosition().getEnd().inSeconds(), 0.75);

    // With no track named, the track the host works on.
    renderHost.focus = "Kick";
    // The reply names the track made, which shows that Kick, the host's focus, was the source.
    EXPECT_EQ (run ("track.bounce", "{}")["track"].toString(), "Kick bounce");
}

TEST_F (CoreFreezeCommands, ABounceIntoAFullEditAddsNoTrackAndLeavesNoFile)
{
    // The insertion answers null once the edit takes no more tracks, which ends the loop. The
    // empty body is meant: the work is in the condition.
    while (edit().insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (edit()), nullptr, false) != nullptr)
        ;

    const auto tracksBefore = te::getAudioTracks (edit()).size();
    // Vox itself can be rendered. What fails is the track for the result, and the reply reports
    // that as a failed render.
    EXPECT_EQ (errorOf (run ("track.bounce", R"({"track": "Vox"})")), "bounce render failed");
    EXPECT_EQ (te::getAudioTracks (edit()).size(), tracksBefore);
    EXPECT_FALSE (bounceFolder().getChildFile ("Vox bounce.wav").exists()) << "the render this call made is deleted";
}

TEST_F (CoreFreezeCommands, AnAgentTurnWithARenderBetweenTwoCommandsUndoesInOneStep)
{
    // As the brain's entry runs a turn's commands: the gate opens (or continues) the turn's
    // transaction and raises the flag, the command runs, the gate notes it, the flag drops.
    const struct { const char* key; const char* args; } renders[] = {
        { "track.freeze", R"({"track": "Vox"})" },
        { "track.bounce", R"({"track": "Vox"})" },
    };

    // The value itself does not matter. Commands with the same number belong to one turn, and it
    // is raised for the next pass so that the pass opens a turn of its own.
    int brainTurn = 40;
    auto& gate = session->turns().gate;

    for (const auto& rendered : renders)
    {
        SCOPED_TRACE (rendered.key);
        auto& undo = edit().getUndoManager();
        // Emptied so that the last check, that nothing is left to undo, speaks for this turn
        // alone.
        undo.clearUndoHistory();
        const auto tracksBefore = trackOrder();

        // The order counts: begin comes before the command, so that its edits fall into the turn's
        // transaction, and note comes after it, once they are made. The flag is lowered after each
        // command, as the brain's entry does.
        const auto turnCommand = [&] (const char* key, const juce::String& args)
        {
            gate.begin (undo, brainTurn, key);
            const auto reply = run (key, args);
            gate.note (undo);
            dawsession::agentTurnActiveFlag() = false;
            return reply;
        };

        ++brainTurn;
        expectOk (turnCommand ("marker.add", R"({"name": "before", "position_s": 1})"));
        expectOk (turnCommand (rendered.key, rendered.args));
        expectOk (turnCommand ("marker.add", R"({"name": "after", "position_s": 2})"));
        gate.closeTurn (&undo);
        // Both markers must be there before the undo. Otherwise a count of zero afterwards would
        // prove nothing.
        ASSERT_EQ (edit().getMarkerManager().getMarkers().size(), 2);

        // One undo has to take back three commands. A render that opened a transaction of its own
        // would leave the first marker standing.
        expectOk (run ("edit.undo"));
        EXPECT_EQ (edit().getMarkerManager().getMarkers().size(), 0) << "both commands around the render go in the one step";
        // This check matters in the freeze pass and the next one in the bounce pass. In the other
        // pass each holds anyway.
        EXPECT_FALSE (vox->isFrozen (te::FreezeType::anyFreeze));
        EXPECT_EQ (trackOrder(), tracksBefore) << "the bounce's new track goes with them";
        EXPECT_FALSE (undo.canUndo()) << "nothing of the turn is left behind";
    }
}

TEST_F (CoreFreezeCommands, AFrozenTracksSendsKeepTheirTap)
{
    // What Vox's send brings to its return: the edit with the send less the edit without it.
    constexpr int settleSamples = 4096;
    // Everything that does not pass through the send is the same in both renders and cancels out.
    // The send is left unmuted at the end, so the function can be called before and after the
    // freeze.
    const auto atTheReturn = [this, settleSamples]
    {
        voxSend->setMute (false);
        const auto with = render();
        voxSend->setMute (true);
        auto without = render();
        voxSend->setMute (false);

        for (int ch = 0; ch < 2; ++ch)
            without.addFrom (ch, 0, with, ch, 0, with.getNumSamples(), -1.0f);

        // The loop above made "without" less "with". Turning the sign gives what the send adds:
        // 0.3 less 0.5 is -0.2, and becomes 0.2.
        without.applyGain (-1.0f);

        // Past the first blocks, where the levels the test has just set still glide.
        juce::AudioBuffer<float> settled (2, without.getNumSamples() - settleSamples);
        for (int ch = 0; ch < 2; ++ch)
            settled.copyFrom (ch, 0, without, ch, settleSamples, settled.getNumSamples());

        return settled;
    };

    const auto minusInf = -std::numeric_limits<float>::infinity();
    // The two levels act at different places: one in the track's chain, the other in its volume
    // plug-in. Before the fader the send is heard at its own gain whatever the levels are. After
    // it, a level of -20 dB is added to the send's gain. The -200 stands for silence.
    const struct
    {
        const char* what;
        bool preFader;
        float chainDb, volumeDb;
        float heardDb;   // what the send brings, against Vox's own level; below -150: nothing
    } cases[] = {
        { "pre-fader, the volume at -inf dB", true, 0.0f, minusInf, core_channel::sendDb },
        { "pre-fader, the fader at -60 dB", true, -60.0f, 0.0f, core_channel::sendDb },
        { "post-fader, the fader at -20 dB", false, -20.0f, 0.0f, -20.0f + core_channel::sendDb },
        { "post-fader, the volume at -inf dB", false, 0.0f, minusInf, -200.0f },
    };

    kick->setMute (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A pass leaves Vox frozen, so the next one has to unfreeze it before it moves the send.
        // In the first pass nothing is frozen, and the command still answers ok.
        expectOk (run ("track.freeze", R"({"track": "Vox", "on": false})"));

        // The send before the volume-and-pan plug-in, or at the end of the list.
        auto& list = vox->pluginList;
        // The counted pointer keeps the send alive between its removal from the list and its
        // return to it.
        te::Plugin::Ptr send (voxSend);
        voxSend->removeFromParent();
        // Worked out after the removal, because taking the send out moves the plug-ins behind it
        // up by one. An index read earlier could be one too high.
        const int at = c.preFader ? list.indexOf (vox->getVolumePlugin()) : list.size();
        list.insertPlugin (send, at);
        voxSend = dynamic_cast<te::AuxSendPlugin*> (list[at]);
        ASSERT_NE (voxSend, nullptr);
        ASSERT_EQ (te::track_freeze::hasPreFaderSend (*vox), c.preFader);

        chainOf ("Vox").setStemGainDb (c.chainDb);
        vox->getVolumePlugin()->setVolumeDb (c.volumeDb);

        const auto before = atTheReturn();
        expectOk (run ("track.freeze", R"({"track": "Vox"})"));
        ASSERT_TRUE (vox->isFrozen (te::FreezeType::individualFreeze));
        // The second file exists just for a send before the fader. A send after it can take its
        // signal from the ordinary freeze file.
        EXPECT_EQ (te::track_freeze::getPreFaderFreezeFile (*vox).existsAsFile(), c.preFader);
        const auto after = atTheReturn();

        // The floor of -200 dB stands in for minus infinity, so two silent renders can be
        // subtracted and compared like other levels.
        const auto dB = [] (float level) { return juce::Decibels::gainToDecibels (level, -200.0f); };
        // The level of a sine with a peak of 0.25: divided by the root of 2 it is about 0.177, or
        // -15 dB. In the third row the return should therefore get about -35 dB plus the send's
        // gain.
        const auto voxRms = 0.25f / std::sqrt (2.0f);

        if (c.heardDb > -150.0f)
            EXPECT_NEAR (dB (qtest::audio::rms (before)), dB (voxRms) + c.heardDb, 0.5) << "before the freeze";
        else
            EXPECT_LT (dB (qtest::audio::rms (before)), -150.0f) << "before the freeze";

        // Tighter than the 0.5 dB above, because the track is compared with itself here and not
        // with a calculated level. The sample check after it also catches a shift in time, which a
        // level would not show.
        EXPECT_NEAR (dB (qtest::audio::rms (after)), dB (qtest::audio::rms (before)), 0.1) << "at the level it had before the freeze";
        EXPECT_LT (largestDifference (before, after), 1.0e-4f);
    }
}
