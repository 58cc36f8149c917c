// The view commands of the session window's panels and lower band, through the window's
// command entry on a window with its track views: the side panels (shown, squeezed and
// hidden), the rail, the dock and the launcher, lane heights, the browser's search, tooltips,
// the tempo lane and time ruler, the sampler, drum rack and audio clip editors, the synth's
// window and pictures of the window.
#include "tests/app/AppNoteEditorWindowFixture.h"
#include "tests/support/AudioGen.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/app/Prefs.h"
#include "daw/clipeditor/AudioClipView.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/launcher/LauncherPanel.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/snapshot/AgentPictures.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/WorkspaceFit.h"

#include "engine/model/clips/WaveAudioClip.h"

#include <gtest/gtest.h>

namespace
{
    namespace te = tracktion::engine;

    // Adds three tracks to the note editor window's session, one for each kind of editor the
    // commands open: Bass with two audio clips, Kit with a drum kit and Pad with a sampler. Keys
    // gets the synth. Tests send commands through run() and then compare three things: the reply,
    // the window's own members and a new snapshot.
    class AppPanelViewCommands : public AppNoteEditorWindowTest
    {
    protected:
        // The edit owns these tracks. The pointers are for comparing with what an editor shows,
        // and must not be used once the window and its edit have been replaced.
        te::AudioTrack* bass = nullptr;
        te::AudioTrack* kit = nullptr;
        te::AudioTrack* pad = nullptr;
        bool tooltipsBefore = true;

        void SetUp() override
        {
            // The base comes first, because edit(), home() and run() below work on what it sets
            // up.
            AppNoteEditorWindowTest::SetUp();
            // Taken before any command runs, so TearDown can put back the value from before the
            // test.
            tooltipsBefore = dawprefs::live().tooltips;

            auto& e = edit();
            bass = dawsession::addBlankAudioTrack (e, "Bass", nullptr);
            kit = dawsession::appendNamedTrack (e, "Kit", "midi");
            pad = dawsession::appendNamedTrack (e, "Pad", "midi");

            const auto wav = home().getChildFile ("riff.wav");
            ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 48000.0, 2), 48000.0, 24));
            // The clips lie at 0 to 2 s and 4 to 6 s, so they do not overlap and Bass has a clip 0
            // and a clip 1 for the audio clip editor to choose between.
            for (double start : { 0.0, 4.0 })
                bass->insertWaveClip ("Riff", wav, { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (start + 2.0) }, {} },
                                      te::DeleteExistingClips::no);

            ASSERT_TRUE (ok ("track.set_instrument", R"({"track":"Keys","instrument":"synth"})"));
            // The kit starts empty, so the sound added next at note 36 is its one pad. That is why
            // a test can count on note 40 being refused.
            ASSERT_TRUE (ok ("track.set_instrument", R"({"track":"Kit","instrument":"drums","kit":"empty"})"));
            // The arguments are built as an object and then written as JSON, so the path is
            // escaped as JSON needs.
            ASSERT_TRUE (ok ("sampler.add_sound", juce::JSON::toString (juce::var (objectOf ({ { "track", "Kit" }, { "note", 36 }, { "path", wav.getFullPathName() } })))));
            ASSERT_TRUE (ok ("track.set_instrument", R"({"track":"Pad","instrument":"sampler"})"));
            ASSERT_TRUE (ok ("instrument.load_sample", R"({"track":"Pad","path":")" + wav.getFullPathName() + "\"}"));
            // The tracks were added straight to the edit, so the window's track views are built
            // again before a test uses them.
            w->buildTrackUI();
            // Drops the steps the setup itself left, so a test starts with an empty undo history.
            e.getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            // The live settings are reached without the window and outlast it, so a switched value
            // would carry over into the next test.
            dawprefs::live().tooltips = tooltipsBefore;
            AppNoteEditorWindowTest::TearDown();
        }

        // The object is returned as a raw pointer with no owner yet. Wrap it in a juce::var at
        // once, as SetUp does; the var counts references and frees it.
        static juce::DynamicObject* objectOf (std::initializer_list<std::pair<const char*, juce::var>> pairs)
        {
            auto* o = new juce::DynamicObject();
            for (auto& [k, v] : pairs)
                o->setProperty (k, v);
            return o;
        }

        // Reports a refusal with the command's key and error but does not stop the test itself.
        // The returned bool lets a caller such as SetUp stop with ASSERT_TRUE.
        bool ok (const char* key, const juce::String& args)
        {
            // The reply is kept and read twice, because running a switching command a second time
            // would turn it back.
            const auto reply = run (key, args);
            EXPECT_TRUE ((bool) reply["ok"]) << key << ": " << errorOf (reply);
            return (bool) reply["ok"];
        }

        // Built anew on each call, so a check sees the state the last command left.
        juce::var snapshot()  { return w->buildEditSnapshot (false); }

        /** The window too narrow for the arrangement and any side panel beside it. */
        void squeeze()
        {
            // Tests read the hidden-for-space flags straight after this, so the view is updated
            // here and not left for later.
            w->setSize (480, 900);
            w->updateView();
        }
    };
}

TEST_F (AppPanelViewCommands, SidePanelsShowHideAndBringBackWhatTheWindowSqueezedOut)
{
    // Wide: the browser comes and goes, and the snapshot follows.
    auto reply = run ("view.toggle_browser", R"({"on":true})");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_TRUE ((bool) reply["open"]);
    // A note comes only when the panel could not be given room, so its absence is part of a plain
    // success.
    EXPECT_FALSE (reply.hasProperty ("note"));
    EXPECT_TRUE ((bool) snapshot()["browser_open"]);

    // Without "on" the command switches to the opposite: the browser was open, so it closes.
    reply = run ("view.toggle_browser", "{}");
    EXPECT_FALSE ((bool) reply["open"]);
    EXPECT_FALSE (w->browserShown);
    EXPECT_FALSE ((bool) snapshot()["browser_open"]);

    reply = run ("view.toggle_engineer", R"({"on":false})");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_FALSE ((bool) reply["open"]);
    EXPECT_FALSE (reply.hasProperty ("note"));
    EXPECT_FALSE (w->chatShown);

    // Narrow: a panel that is shown but squeezed out is shown again (not hidden) and becomes
    // the one the fit keeps; still no room, so the reply says so.
    for (const bool browser : { true, false })
    {
        SCOPED_TRACE (browser ? "browser" : "engineer");
        // Both panels are asked for again in each round, because the commands before this and the
        // previous round leave them in different states.
        w->browserShown = w->chatShown = true;
        // Cleared so that the value checked below can only have been set by the command under
        // test.
        w->fitKeep = dawui::FitKeep::none;
        squeeze();
        const bool squeezedOut = browser ? w->browserHiddenForSpace : w->chatHiddenForSpace;
        // The rest of the round means nothing unless the panel really was squeezed out, so the
        // test stops here if it was not.
        ASSERT_TRUE (squeezedOut);

        // A plain switch would turn the shown flag from true to false. For a squeezed-out panel
        // the same call must leave the flag true and make this panel the one to keep.
        reply = run (browser ? "view.toggle_browser" : "view.toggle_engineer", "{}");
        EXPECT_TRUE ((bool) reply["ok"]);
        EXPECT_TRUE (browser ? w->browserShown : w->chatShown);
        EXPECT_EQ (w->fitKeep, browser ? dawui::FitKeep::browser : dawui::FitKeep::chat);
        // "open" tells what can be seen, not what was asked for: the shown flag is true here, yet
        // at 480 pixels the reply still says false.
        EXPECT_FALSE ((bool) reply["open"]);
        EXPECT_EQ (reply["note"].toString(), "the window is too narrow at this interface size for the arrangement and this panel - "
                                             "Zoom Out or widen the window");
        // Widened again so the next round starts from a window with room.
        w->setSize (1400, 900);
    }
}

TEST_F (AppPanelViewCommands, TheRailTheDockAndTheLauncherSwitch)
{
    ASSERT_NE (w->engineerPanel, nullptr);

    // Each switch without arguments turns to the opposite, with "on" to that state.
    const bool rail = w->sessionRailShown;
    // The starting state was read and not assumed, so the checks hold whether the rail begins
    // shown or hidden.
    EXPECT_TRUE ((bool) run ("view.session_rail", "{}")["ok"]);
    EXPECT_EQ (w->sessionRailShown, ! rail);
    EXPECT_EQ ((bool) snapshot()["session_rail_open"], ! rail);
    // Goes back by naming the state. If the rail began shown, the switch above hid it and
    // "on":true shows it again.
    EXPECT_TRUE ((bool) run ("view.session_rail", rail ? R"({"on":true})" : R"({"on":false})")["ok"]);
    EXPECT_EQ (w->sessionRailShown, rail);

    const bool dock = w->dockShown;
    EXPECT_TRUE ((bool) run ("view.toggle_dock", "{}")["ok"]);
    EXPECT_EQ (w->dockShown, ! dock);
    EXPECT_EQ ((bool) snapshot()["dock_open"], ! dock);
    // The dock's button has to follow a switch made by command, or it would show the old state.
    EXPECT_EQ (w->dockToggle.getToggleState(), ! dock);
    // A second switch returns the dock to where it began, whichever state that was.
    run ("view.toggle_dock", "{}");
    EXPECT_EQ (w->dockShown, dock);

    // Hiding the launcher lets go of its slot selection.
    ASSERT_NE (w->launcherPanel, nullptr);
    EXPECT_TRUE ((bool) run ("view.toggle_launcher", R"({"on":true})")["ok"]);
    // Gives the launcher a selection to lose: slot 0 on Vox. After hiding, the slot must be -1 and
    // the channel name empty, which together mean nothing is selected.
    w->launcherPanel->setKeySelection ("Vox", 0);
    ASSERT_EQ (w->launcherPanel->keySelSlot, 0);
    EXPECT_TRUE ((bool) run ("view.toggle_launcher", R"({"on":false})")["ok"]);
    EXPECT_FALSE (w->launcherShown);
    EXPECT_EQ (w->launcherPanel->keySelSlot, -1);
    EXPECT_TRUE (w->launcherPanel->keySelChannel.isEmpty());

    // Squeezed out, it is shown again and kept by the fit.
    w->launcherShown = true;
    w->fitKeep = dawui::FitKeep::none;
    squeeze();
    ASSERT_TRUE (w->launcherHiddenForSpace);
    // Follows the same rule as the side panels: a launcher that is wanted but squeezed out is kept
    // on and given priority, not hidden.
    EXPECT_TRUE ((bool) run ("view.toggle_launcher", "{}")["ok"]);
    EXPECT_TRUE (w->launcherShown);
    EXPECT_EQ (w->fitKeep, dawui::FitKeep::launcher);
}

TEST_F (AppPanelViewCommands, TheMixerTakesTheBandFromAnEditorOrStepsBackBehindIt)
{
    // The inserted clip leaves a piano roll open over the lower band, which the next check
    // confirms before the mixer is switched.
    ASSERT_NE (insertOnKeys(), nullptr);
    ASSERT_TRUE (w->pianoRoll != nullptr);

    // Off: the mixer stays hidden behind the piano roll, which stays.
    auto reply = run ("view.toggle_mixer", R"({"on":false})");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_FALSE ((bool) reply["on"]);
    // "closed" is there only when the command had to close an editor, so turning the mixer off
    // must not carry it.
    EXPECT_FALSE (reply.hasProperty ("closed"));
    EXPECT_TRUE (w->pianoRoll != nullptr);
    EXPECT_FALSE (w->mixerShown);

    // On: the piano roll closes and is named.
    reply = run ("view.toggle_mixer", R"({"on":true})");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_TRUE ((bool) reply["on"]);
    // The reply names the editor that was closed, so the caller learns that its piano roll is
    // gone.
    EXPECT_EQ (reply["closed"].toString(), "piano_roll");
    EXPECT_TRUE (w->pianoRoll == nullptr);
    EXPECT_TRUE (w->mixerStripsShown());
    EXPECT_TRUE ((bool) snapshot()["mixer_open"]);

    // A switch with nothing over the band hides it, and again shows it.
    EXPECT_FALSE ((bool) run ("view.toggle_mixer", "{}")["on"]);
    // The second of two switches: the first hid the strips, so this one has to bring them back.
    EXPECT_TRUE ((bool) run ("view.toggle_mixer", "{}")["on"]);
}

TEST_F (AppPanelViewCommands, LaneHeightsStepThroughTheArrangement)
{
    auto reply = run ("view.track_height_inc", R"({"track":"Bass"})");
    ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    EXPECT_EQ (reply["track"].toString(), "Bass");
    // Kept as the mark for the step down: after one step up and one down, the lane must be lower
    // than this.
    const int taller = (int) reply["height_px"];

    reply = run ("view.track_height_dec", R"({"track":"Bass"})");
    ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    EXPECT_LT ((int) reply["height_px"], taller);

    // Up to the tallest step, then the refusal names the height.
    int last = 0;
    // The reply is assigned inside the condition, so when the loop stops it holds the refusal,
    // while "last" still holds the height of the last accepted step. The limit of 40 ends the loop
    // even if no step is ever refused.
    for (int i = 0; i < 40 && (bool) (reply = run ("view.track_height_inc", R"({"track":"Bass"})"))["ok"]; ++i)
        last = (int) reply["height_px"];
    // The height in the message must be the one the last successful step reported.
    EXPECT_EQ (errorOf (reply), "the 'Bass' lane is already as tall as it goes (" + juce::String (last) + " px)");
}

TEST_F (AppPanelViewCommands, TheBrowserSearchesWhatItIsGivenAndShowsItself)
{
    ASSERT_NE (w->browser, nullptr);
    // Hidden first, so that finding the browser shown afterwards proves the search command did it.
    run ("view.toggle_browser", R"({"on":false})");

    auto reply = run ("browser.search_focus", R"({"query":"kick"})");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_EQ (reply["query"].toString(), "kick");
    EXPECT_TRUE (w->browserShown);
    // The query must arrive in the visible search box as well as in the reply, and the browser
    // must really be searching.
    EXPECT_EQ (w->browser->searchBox.getText(), "kick");
    EXPECT_TRUE (w->browser->isSearching());
    EXPECT_EQ (snapshot()["browser_search"].toString(), "kick");

    reply = run ("browser.search_focus", R"({"query":""})");
    EXPECT_EQ (reply["query"].toString(), "");
    EXPECT_FALSE (snapshot().hasProperty ("browser_search"));

    // Without a query it only gives the box the keys; the text stays.
    run ("browser.search_focus", R"({"query":"snare"})");
    // The box holds "snare" from the call before, so a reply of "snare" shows that the text was
    // neither cleared nor replaced.
    reply = run ("browser.search_focus", "{}");
    EXPECT_EQ (reply["query"].toString(), "snare");

    // Takes the panel away to reach the refusal. It comes last because nothing after it could use
    // the browser.
    w->browser.reset();
    EXPECT_EQ (errorOf (run ("browser.search_focus", R"({"query":"kick"})")), "no browser");
}

TEST_F (AppPanelViewCommands, TooltipsTheTempoLaneAndTheTimeRulerSwitchWithoutAnArrangementRefused)
{
    // The file's existence and modification time are noted first, to show later that the switch
    // changed only the live setting and wrote nothing to disk.
    const juce::File prefsFile = dawprefs::defaultPrefsFile();
    const bool existed = prefsFile.existsAsFile();
    const auto written = existed ? prefsFile.getLastModificationTime() : juce::Time();

    // The tooltip button follows without running its own click (which would switch again).
    const bool tips = dawprefs::live().tooltips;
    auto reply = run ("view.tooltips", "{}");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_EQ ((bool) reply["on"], ! tips);
    EXPECT_EQ (dawprefs::live().tooltips, ! tips);
    // If the button's click ran too, the setting would turn twice, for example true to false to
    // true, and end where it began.
    EXPECT_EQ (w->tooltipsToggle.getToggleState(), ! tips);
    EXPECT_EQ ((bool) snapshot()["tooltips"], ! tips);
    EXPECT_EQ (prefsFile.existsAsFile(), existed);
    // The times are compared only if there was a file; without one, the check above already proves
    // that none was created.
    if (existed)
        EXPECT_EQ (prefsFile.getLastModificationTime(), written);

    ASSERT_NE (w->arrangeView, nullptr);
    const bool lane = w->arrangeView->tempoLaneShown;
    EXPECT_TRUE ((bool) run ("view.tempo_lane", "{}")["ok"]);
    EXPECT_EQ (w->arrangeView->tempoLaneShown, ! lane);
    // This property is present only while the lane is shown, so its presence is checked here and
    // not its value.
    EXPECT_EQ (snapshot().hasProperty ("tempo_lane_open"), ! lane);
    // Naming the state works from either starting point and leaves the lane hidden.
    run ("view.tempo_lane", R"({"on":false})");
    EXPECT_FALSE (w->arrangeView->tempoLaneShown);

    // Removes the arrangement for the refusals below, so it must follow the checks that read the
    // tempo lane from it.
    w->arrangeView.reset();
    for (auto* key : { "view.tempo_lane", "view.time_ruler" })
        EXPECT_EQ (errorOf (run (key, "{}")), "no arrangement view") << key;
    // The lane height command has its own wording, "arrange view", so it is checked apart from the
    // two above.
    EXPECT_EQ (errorOf (run ("view.track_height_inc", R"({"track":"Bass"})")), "no arrange view");
}

TEST_F (AppPanelViewCommands, TheSamplerEditorOpensOnATrackOrAPadAndTheSameCallClosesIt)
{
    auto reply = run ("view.sampler_editor", R"({"track":"Pad"})");
    ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    EXPECT_TRUE ((bool) reply["open"]);
    EXPECT_TRUE (reply["sampler"].isObject());
    EXPECT_TRUE ((bool) reply["enabled"]);
    ASSERT_NE (w->samplerEditor, nullptr);
    // Compared by pointer with the fixture's track, so an editor opened on another track with a
    // sampler would not pass.
    EXPECT_EQ (w->samplerEditor->getTrack(), pad);

    // Pad 36 of the kit: promoted once into a drum rack, then the same call closes it,
    // and with "on" it stays.
    reply = run ("view.sampler_editor", R"({"track":"Kit","note":36})");
    ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    // The pad note is kept beside the track, because on a drum kit the track alone does not say
    // which sampler is being edited.
    EXPECT_EQ (w->samplerEditorPadNote, 36);
    EXPECT_EQ (w->samplerEditor->getTrack(), kit);
    // The same target with "on" must leave the editor open. The call after it, without "on",
    // closes it.
    reply = run ("view.sampler_editor", R"({"track":"Kit","note":36,"on":true})");
    EXPECT_TRUE ((bool) reply["open"]);
    EXPECT_TRUE (reply["sampler"].isObject());
    EXPECT_NE (w->samplerEditor, nullptr);
    reply = run ("view.sampler_editor", R"({"track":"Kit","note":36})");
    EXPECT_TRUE ((bool) reply["ok"]);
    EXPECT_FALSE ((bool) reply["open"]);
    EXPECT_EQ (w->samplerEditor, nullptr);

    // Without a target a shown editor closes; opening it on the focused track.
    run ("view.sampler_editor", R"({"track":"Pad"})");
    // The editor was just opened on Pad, so a call with no target finds it shown and closes it.
    EXPECT_FALSE ((bool) run ("view.sampler_editor", "{}")["open"]);
    EXPECT_EQ (w->samplerEditor, nullptr);

    // Each row fails for a different reason: an unknown track, a track without a sampler, a kit
    // with no pad at that note, and a note given for a track that has no kit. The string type lets
    // the expected text be compared with the error directly.
    struct Refusal { const char* args; juce::String error; };
    for (const auto& r : { Refusal { R"({"track":"Nobody"})", "no track Nobody" },
                           Refusal { R"({"track":"Vox"})", "no sampler instrument on Vox" },
                           Refusal { R"({"track":"Kit","note":40})", "no pad at note 40" },
                           Refusal { R"({"track":"Pad","note":36})", "no drum kit on this track to address by note" } })
        EXPECT_EQ (errorOf (run ("view.sampler_editor", r.args)), r.error) << r.args;
}

TEST_F (AppPanelViewCommands, TheDrumRackAndTheAudioClipViewToggleOnTheirTrack)
{
    // Bass holds audio clips and no kit, so the refusal has to say which commands would add one.
    EXPECT_EQ (errorOf (run ("view.drum_rack", R"({"track":"Bass"})")),
               "no drum kit on Bass (track.add_drum_kit or track.set_instrument {instrument:\"drums\"} first)");
    auto reply = run ("view.drum_rack", R"({"track":"Kit"})");
    ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    EXPECT_TRUE ((bool) reply["open"]);
    EXPECT_NE (w->drumRackEditor, nullptr);
    // With "on" an open rack stays open; the next call, without it, closes the rack.
    EXPECT_TRUE ((bool) run ("view.drum_rack", R"({"track":"Kit","on":true})")["open"]);
    EXPECT_FALSE ((bool) run ("view.drum_rack", R"({"track":"Kit"})")["open"]);
    EXPECT_EQ (w->drumRackEditor, nullptr);

    // The track alone opens its first clip, even while its second is shown.
    auto* second = dynamic_cast<te::AudioClipBase*> (bass->getClips()[1]);
    // The cast gives null if the clip is not an audio clip, and the comparison below would then
    // prove nothing.
    ASSERT_NE (second, nullptr);
    // Clips are counted from 0, so clip 1 is the one that starts at 4 s.
    reply = run ("view.audio_clip_editor", R"({"track":"Bass","clip":1})");
    ASSERT_TRUE ((bool) reply["open"]) << errorOf (reply);
    EXPECT_EQ (w->audioClipEditorClip.get(), second);
    EXPECT_EQ ((int) snapshot()["editor_open"]["clip"], 1);
    // The target is now clip 0 while clip 1 is shown. A different target changes the editor over
    // to it; only a repeated call for the clip already shown closes the editor, as the call after
    // this does.
    reply = run ("view.audio_clip_editor", R"({"track":"Bass"})");
    EXPECT_TRUE ((bool) reply["open"]);
    EXPECT_EQ (w->audioClipEditorClip.get(), bass->getClips()[0]);
    EXPECT_FALSE ((bool) run ("view.audio_clip_editor", R"({"track":"Bass"})")["open"]);
    EXPECT_EQ (w->audioClipEditor, nullptr);
    // Bass has two clips, so index 5 is past the end and must be refused by number and track.
    EXPECT_EQ (errorOf (run ("view.audio_clip_editor", R"({"track":"Bass","clip":5})")), "no audio clip 5 on Bass");
}

TEST_F (AppPanelViewCommands, TheSynthWindowOpensAndClosesOnlyOnTheSynth)
{
    auto reply = run ("view.synth_editor", R"({"track":"Keys"})");
    ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    EXPECT_TRUE ((bool) reply["open"]);
    EXPECT_EQ (reply["kind"].toString(), "synth");
    EXPECT_EQ (reply["track"].toString(), "Keys");
    // One window is open, and asking again with "on" below must keep that count and not open a
    // second for the same synth.
    EXPECT_EQ (w->editorWindows.size(), 1u);
    EXPECT_TRUE ((bool) run ("view.synth_editor", R"({"track":"Keys","on":true})")["open"]);
    EXPECT_EQ (w->editorWindows.size(), 1u);

    reply = run ("view.synth_editor", R"({"track":"Keys"})");
    EXPECT_FALSE ((bool) reply["open"]);
    EXPECT_TRUE (w->editorWindows.empty());

    // The three escaped bytes are a long dash in UTF-8, so the text goes through fromUTF8. The
    // space after them is needed: a hex escape takes in every hex digit that follows, and the next
    // letter is an "a".
    EXPECT_EQ (errorOf (run ("view.synth_editor", R"({"track":"Pad"})")),
               juce::String::fromUTF8 ("track has no VESSOM synth \xe2\x80\x94 a sampler's editor is view.sampler_editor, "
                                       "a drum kit's view.drum_rack"));
    EXPECT_EQ (errorOf (run ("view.synth_editor", R"({"track":"Nobody"})")), "no track Nobody");
}

TEST_F (AppPanelViewCommands, APictureOfAnAreaIsAttachedOrHandedToTheTurn)
{
    w->setSize (1400, 900);
    // The window is put on the desktop and made visible, because the pictures below are taken of a
    // window that is really showing.
    w->addToDesktop (0);
    w->setVisible (true);
    // Messages are pumped until the window is showing and has its native peer; the test stops if
    // that takes more than 10 seconds.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->isShowing() && w->getPeer() != nullptr; }, 10000));

    EXPECT_EQ (errorOf (run ("view.snapshot", R"({"area":"desk"})")),
               "view.snapshot: there is no area \"desk\" - name one of: window, arrangement, mixer, dock, piano_roll, engineer");
    // "Piano Roll" is read as piano_roll: no piano roll is open, so the refusal is the area's own.
    juce::String why;
    // Asks the window directly for its refusal, so the expected text below comes from the same
    // place and is not written out twice.
    w->snapshotRect ("piano_roll", why);
    const auto pianoRoll = run ("view.snapshot", R"({"area":"Piano Roll"})");
    EXPECT_EQ (errorOf (pianoRoll), "view.snapshot: " + why);

    // Outside a turn the picture waits in the composer, and the checked path says no failure.
    auto reply = run ("view.snapshot", "{}");
    ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    EXPECT_TRUE (reply["attached"].toString().isNotEmpty());
    // Cleared so that an older message cannot be taken for the result of the checked call.
    w->statusText.clear();
    w->invokeChecked (dawcmd::idForKey ("view.snapshot"), juce::JSON::parse (R"({"area":"window"})"));
    EXPECT_FALSE (status().contains ("didn't apply"));

    // During a turn: ok first, the file and its size.
    dawsession::agentTurnActiveFlag() = true;
    reply = run ("view.snapshot", R"({"area":"arrangement"})");
    ASSERT_TRUE ((bool) reply["ok"]) << errorOf (reply);
    // The object keeps its properties in the order they were set, so this checks that "ok" leads
    // the reply.
    EXPECT_EQ (reply.getDynamicObject()->getProperties().getName (0).toString(), "ok");
    const juce::File file (reply["file"].toString());
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (reply["area"].toString(), "arrangement");
    const auto image = juce::ImageFileFormat::loadFrom (file);
    // The sizes in the reply are compared with the decoded file, as the reader of the reply has
    // only those numbers to go by.
    EXPECT_EQ (image.getWidth(), (int) reply["w"]);
    EXPECT_EQ (image.getHeight(), (int) reply["h"]);
    w->statusText.clear();
    w->invokeChecked (dawcmd::idForKey ("view.snapshot"), juce::JSON::parse (R"({"area":"window"})"));
    EXPECT_FALSE (status().contains ("didn't apply"));
    // The flag does not belong to the window, so it is set back for the tests that run after this
    // one.
    dawsession::agentTurnActiveFlag() = false;
}

TEST_F (AppPanelViewCommands, NoneOpensAnUndoStepOrMakesTheScratchFolderAProject)
{
    const juce::StringArray keys { "view.toggle_browser", "view.toggle_engineer", "view.session_rail", "view.toggle_dock",
                                   "view.toggle_launcher", "view.toggle_mixer", "view.track_height_inc", "view.track_height_dec",
                                   "browser.search_focus", "view.tooltips", "view.tempo_lane", "view.sampler_editor",
                                   "view.drum_rack", "view.audio_clip_editor", "view.synth_editor" };
    // Picks the arguments by a word in the key: "view.drum_rack" gets Kit and
    // "view.audio_clip_editor" gets Bass. Keys that match none, such as the lane heights, are sent
    // without a track.
    const auto argsFor = [] (const juce::String& key)
    {
        return key.contains ("sampler") ? R"({"track":"Pad"})"
               : key.contains ("drum")  ? R"({"track":"Kit"})"
               : key.contains ("clip")  ? R"({"track":"Bass"})"
               : key.contains ("synth") ? R"({"track":"Keys"})"
                                        : "{}";
    };

    edit().getUndoManager().clearUndoHistory();
    for (auto& key : keys)
    {
        // The reply is left unread on purpose of the check: a refused command must leave no undo
        // step either.
        run (key.toRawUTF8(), argsFor (key));
        EXPECT_FALSE (edit().getUndoManager().canUndo()) << key;
    }

    // A scratch folder stays one.
    const auto scratch = folderInHome ("Scratch");
    // The folder holds a wav and no saved session, which gives a window that counts as scratch.
    ASSERT_TRUE (qtest::audio::write (scratch.getChildFile ("song.wav"), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
    // The new window is built before the old one is destroyed, since the assignment happens last.
    // From here on bass, kit and pad must not be used.
    w = std::make_unique<DawComponent> (scratch);
    // The folder is loaded by a posted message, so the loop has to be pumped before the window is
    // ready.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 10000)) << "the posted load settled";
    ASSERT_TRUE (w->isScratch());
    for (auto& key : keys)
    {
        run (key.toRawUTF8(), argsFor (key));
        EXPECT_TRUE (w->isScratch()) << key;
        // The lock file is a second sign beside isScratch(): a command that made the folder a
        // project could leave it on disk.
        EXPECT_FALSE (scratch.getChildFile (".quorvel.lock").exists()) << key;
    }
}
