// The session window's completions of the sounds it renders in the background: the waiting
// agent request, an abandoned one, the menu's own render, pack jobs and the panels' player
// (the renders read back are tests/core/CoreSoundRenderTests.cpp).
#include "tests/app/AppSoundFactoryFixture.h"

#include "daw/content/ScratchRender.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundPlans.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/window/DawComponent.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/export/DawRenderToFile.h"

#include "engine/model/PluginList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/support/AudioGen.h"
#include "tests/support/SoundFileTools.h"
#include "tests/support/StatusLines.h"
#include "tests/support/X11.h"

namespace
{
// Drives a real session window through sound renders and pack completions, then reads the window's
// own maps, status line and the renders folder. A ticket ties the maps together: soundRequests
// leads from an agent's request number to the ticket, soundWaiters from the ticket to the held
// reply, and soundJobs holds the tickets still open. The tests wait for the temporary
// ".exporting.wav" file when they need to catch a render half-way.
class AppSoundFactoryRender : public app_sound_factory_fixture::SoundFactoryTest {};
}

TEST_F (AppSoundFactoryRender, TheWindowAnswersTheWaitingRequestAndForgetsAnAbandonedOne)
{
    auto w = openSong();
    w->sayStatus ("before the render");

    // A held agent request gets the render's whole reply; the status line stays.
    juce::var answered;
    dawagent::BrainRequest request;
    request.id = renderId();
    request.key = "sound.render";
    request.args = juce::JSON::parse (R"({"sounds": [{"preset": "SOFT KEYS", "name": "held"}]})");
    request.turn = 1;
    request.number = 41;
    request.reply = [&answered] (const juce::var& r) { answered = r; };
    // The flag is up only around the call, so the command is taken as part of an agent's turn
    // while the completion later arrives outside one.
    dawsession::agentTurnActiveFlag() = true;
    w->performBrainCommand (request);
    dawsession::agentTurnActiveFlag() = false;
    ASSERT_EQ (w->soundRequests.size(), 1u);
    ASSERT_EQ (w->soundWaiters.size(), 1u);
    EXPECT_TRUE (answered.isVoid()) << "held until the render ends";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! answered.isVoid(); }, 60000));
    EXPECT_TRUE ((bool) answered["ok"]) << juce::JSON::toString (answered);
    EXPECT_EQ ((int) answered["rendered"], 1);
    EXPECT_EQ (answered["sounds"][0]["name"].toString(), "held");
    EXPECT_EQ ((int) answered["sample_rate_hz"], 44100);
    // The reply went to the waiter, so the line set at the top must still be there.
    EXPECT_EQ (w->statusText, "before the render");
    EXPECT_TRUE (w->soundJobs.empty() && w->soundRequests.empty() && w->soundWaiters.empty());

    // An abandoned request: the job is forgotten, nothing answers, its files go.
    juce::var late;
    request.number = 42;
    // 110 beats at 110 bpm make one minute of audio, long enough for the render to be caught while
    // it is still writing.
    request.args = juce::JSON::parse (R"({"sounds": [{"preset": "SOFT KEYS", "name": "gone", "loop_beats": 110, "bpm": 110}]})");
    request.reply = [&late] (const juce::var& r) { late = r; };
    dawsession::agentTurnActiveFlag() = true;
    w->performBrainCommand (request);
    dawsession::agentTurnActiveFlag() = false;
    ASSERT_EQ (w->soundJobs.size(), 1u);
    const auto folder = soundfactory::rendersDir();
    // The temporary file shows that the job has left the queue and is writing; forgetting it
    // earlier would test a queued job instead.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! folder.findChildFiles (juce::File::findFiles, false, "*gone.exporting.wav").isEmpty(); }, 60000));
    // This takes the request's number, not the ticket; the window finds the ticket from it.
    w->forgetBrainRequest (42);
    EXPECT_TRUE (w->soundJobs.empty() && w->soundRequests.empty() && w->soundWaiters.empty());

    bool flushed = false;
    // An empty job queued behind the forgotten one: once its completion arrives, the factory has
    // finished with the render before it. Without this wait the checks below could pass merely
    // because they ran too early.
    w->soundFactoryForRenders().submit ({}, [&flushed] (const juce::var&) { flushed = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return flushed; }, 60000));
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "what the forgotten render posted ran ahead of this";
    EXPECT_TRUE (late.isVoid());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*gone*").isEmpty());
    EXPECT_EQ (w->statusText, "before the render");
}

TEST_F (AppSoundFactoryRender, TheMenusRenderPlaysTheSelectedTrackAndTicketsCount)
{
    auto w = openSong();

    // With no sounds in the arguments the focused track is the one to render, and an audio track
    // has no instrument to play.
    w->focusedNode = "Audio 1";
    EXPECT_EQ (call (*w, "{}", false)["error"].toString(), "select an instrument track to render its sound");

    w->focusedNode = "Keys";
    const auto first = call (*w, "{}", false);
    ASSERT_TRUE ((bool) first["ok"]) << juce::JSON::toString (first);
    // The whole reply is compared as text, with only the ticket taken from the reply itself, so an
    // added, missing or reordered field fails here.
    EXPECT_EQ (juce::JSON::toString (first, true),
               "{\"ok\": true, \"deferred\": \"sound\", \"rendering\": true, \"ticket\": " + juce::String ((int) first["ticket"]) + "}");
    const int ticket = first["ticket"];
    ASSERT_EQ (w->soundJobs.count (ticket), 1u);

    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->statusText.startsWith ("rendered "); }, 60000));
    EXPECT_TRUE (w->statusText.startsWith ("rendered Keys (")) << w->statusText;

    // The status strip as the window shows it.
    w->setSize (1400, 800);
    // The top 38 pixels hold the status strip; more than one colour means that something was drawn
    // on its background.
    const auto strip = w->createComponentSnapshot ({ 0, 0, 1400, 38 }, true);
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (strip, strip.getBounds()));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (w->createComponentSnapshot (w->getLocalBounds(), true), "sound-render-status.png"));
    EXPECT_TRUE (w->soundJobs.empty());
    ASSERT_NE (w->browser, nullptr);
    const auto files = renderFiles (soundfactory::rendersDir());
    ASSERT_EQ (files.size(), 1);
    // The browser may still be loading the file when the status line changes, so a pending
    // audition counts as well as a running one.
    EXPECT_TRUE (w->browser->auditioningFile() == files[0] || w->browser->auditionPending (files[0])) << "the user's own sound plays";

    // Tickets go up by one for each job. Nothing waits for this second render; the window closes
    // over it when the test ends.
    const auto second = call (*w, R"({"sounds": [{"preset": "SOFT KEYS"}]})");
    EXPECT_EQ ((int) second["ticket"], ticket + 1);
}

TEST_F (AppSoundFactoryRender, PackJobsAndThePanelsPlayerReportInTheStatusLine)
{
    auto w = openSong();
    // The mark in front of a failure in the status line. Its bytes are not ASCII, so they have to
    // go through fromUTF8.
    const juce::String warn = juce::String::fromUTF8 ("\xe2\x9a\xa0 ");

    // A merge error turns a success into a failure and the snapshot is owed.
    juce::var answered;
    // The maps are filled by hand: request 77 leads to ticket 3, which has a waiter and an open
    // job. That lets packJobFinished be tested without a pack job running.
    w->soundWaiters[3] = [&answered] (const juce::var& r) { answered = r; };
    w->soundRequests[77] = 3;
    w->soundJobs[3] = 9;
    // Cleared first, so that a true value afterwards can only come from the call below.
    w->freshSnapshotOwed = false;
    w->packJobFinished (3, juce::JSON::parse (R"({"ok": true, "pack": "Drums"})"), "the manifest could not be written");
    EXPECT_FALSE ((bool) answered["ok"]);
    EXPECT_EQ (answered["error"].toString(), "the manifest could not be written");
    EXPECT_TRUE (w->freshSnapshotOwed.load());
    EXPECT_TRUE (w->soundJobs.empty() && w->soundRequests.empty() && w->soundWaiters.empty());

    // Without a waiter: the status line.
    w->packJobFinished (4, juce::JSON::parse (R"({"ok": true, "pack": "Drums"})"), {});
    EXPECT_EQ (w->statusText, "added to the sample pack Drums");
    w->packJobFinished (5, juce::JSON::parse (R"({"ok": false, "error": "no room"})"), {});
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, warn + "no room"));
    // A failure that brings no error text still gets a sentence of its own.
    w->packJobFinished (6, juce::JSON::parse (R"({"ok": false})"), {});
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, warn + "the pack was not changed"));

    // The panels' player says when a render is gone.
    ASSERT_NE (w->playRenderedForPanels, nullptr);
    // The file was never created, which looks the same to the player as a render that has been
    // pruned.
    w->playRenderedForPanels (home().getChildFile ("pruned.wav").getFullPathName());
    EXPECT_EQ (w->statusText, "that render is no longer kept - render the sound again");
}

TEST_F (AppSoundFactoryRender, TheWindowStopsItsFactoryWithItsWorkersAndWhenItCloses)
{
    auto w = openSong();
    // Fetched up front because the lambdas below still need the folder after the window is gone.
    const auto folder = soundfactory::rendersDir();
    // Again one minute of audio, so both stops below hit a render that is under way.
    const auto longSound = R"({"sounds": [{"preset": "SOFT KEYS", "name": "long", "loop_beats": 110, "bpm": 110}]})";
    const auto rendering = [&folder] { return ! folder.findChildFiles (juce::File::findFiles, false, "*long.exporting.wav").isEmpty(); };

    // Stopping the workers stops a render under way: nothing completes, nothing is left.
    ASSERT_TRUE ((bool) call (*w, longSound)["ok"]);
    ASSERT_TRUE (qtest::pumpUntil (rendering, 60000));
    EXPECT_TRUE (w->stopWorkers (4000));
    // Stopping ends the factory's thread but keeps the object, which the next render goes through
    // again.
    ASSERT_NE (w->soundFactory, nullptr);
    EXPECT_FALSE (w->soundFactory->isRunning());
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "what the stopped render posted ran ahead of this";
    // The result of this wait is not checked; the expectation after it decides, and on failure it
    // reports the files left over.
    qtest::pumpUntil ([&] { return folder.findChildFiles (juce::File::findFiles, false, "*long*").isEmpty(); }, 5000);
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*long*").isEmpty());
    // The ticket is removed by a completion, and a stopped render has none.
    EXPECT_EQ (w->soundJobs.size(), 1u) << "the ticket stays until the window goes";

    // A window closed while its factory renders takes the factory and its settings folder with it.
    ASSERT_TRUE ((bool) call (*w, longSound)["ok"]);
    ASSERT_TRUE (qtest::pumpUntil (rendering, 60000));
    w.reset();
    qtest::pumpUntil ([&]
    {
        // A folder that is gone lists no children either, so this holds whether the settings
        // folder was emptied or removed.
        return tempFolder.getChildFile ("Quorvel-sound-factory").findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty()
            && folder.findChildFiles (juce::File::findFiles, false, "*long*").isEmpty();
    }, 5000);
    EXPECT_TRUE (tempFolder.getChildFile ("Quorvel-sound-factory").findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*long*").isEmpty());
}
