// The commands that act on whole rows of the Rizu Vuva (adding, launching, duplicating,
// deleting and naming scenes, building them from sections, placing one into the arrangement)
// and on the deck as a player: starting and stopping every pad, stopping one track's pads,
// handing playback back to the arrangement, recording a session take into the armed channels'
// pads, and capturing what the deck plays into the arrangement. A launch that starts something
// hands playback to the deck (daw/core/SessionDeck.cpp).
#include "daw/commands/interpreter/Call.h"
#include "daw/commands/core/LauncherArgs.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/Session.h"
#include "daw/core/TakeCheck.h"
#include "daw/session/DawInputs.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherScenes.h"
#include "daw/session/DawSlotRecording.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

namespace launcher_scene_session_detail
{
    namespace te = tracktion::engine;
    using Call = dawcmd::Call;
    using launcherargs::replyWith;
    using launcherargs::sceneOf;

    // Built with fromUTF8 because the plain juce::String constructor expects ASCII, and these
    // bytes are not.
    const juce::String emDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    // The engine's own limit, shared by every command here that adds rows, so their refusals and
    // the engine agree.
    constexpr int maxScenes = te::SceneList::maxNumScenes;

    juce::String fullDeckRefusal (const juce::String& key)
    {
        return key + ": the Rizu Vuva holds " + juce::String (maxScenes) + " scenes at most - delete one first (scene.delete)";
    }

    /** After a launch that started something: the deck owns playback and its transport
        runs, and a deck started from a stopped transport tells the brain what each channel
        plays (the host's part). */
    void takePlayback (Call& call, bool quantised, bool wasPlaying)
    {
        // The second argument is true when the transport stood still before the launch. Callers
        // must therefore read wasPlaying before they launch anything, as the launch itself may
        // start the transport.
        call.session.launchDeck (quantised, ! wasPlaying);
    }

    /** The slot clips that play or wait to play or stop. */
    int soundingClips (te::Edit& edit)
    {
        // Empty slots and clips without a launch handle are passed over. A clip that is playing
        // and also has a stop queued meets both conditions but counts once.
        int count = 0;

        for (auto* track : te::getAudioTracks (edit))
            for (auto* slot : track->getClipSlotList().getClipSlots())
                if (auto* clip = slot->getClip())
                    if (auto handle = clip->getLaunchHandle())
                        if (handle->getPlayingStatus() == te::LaunchHandle::PlayState::playing || handle->getQueuedStatus().has_value())
                            ++count;

        return count;
    }

    //==============================================================================
    juce::var add (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto& scenes = edit->getSceneList();

        // Checked before the step begins, so a full deck is refused without opening one.
        if (scenes.getNumScenes() >= maxScenes)
            return Call::fail (fullDeckRefusal (call.key));

        call.beginStep ("add scene");
        // Scene indexes count from zero, so the present count is the index just past the last row:
        // with 8 scenes the new one is appended as 8, and that is the index in the reply.
        const int index = scenes.getNumScenes();
        auto* scene = scenes.insertScene (index);

        if (scene == nullptr)
            return Call::fail (fullDeckRefusal (call.key));

        // Without a name, or with an empty one, the scene keeps whatever name insertScene gave it.
        if (const auto name = call.strArg ("name"); name.isNotEmpty())
            scene->name = name;

        return replyWith ({ { "scene", index } });
    }

    // Launches a row at the next launch point. A row that starts nothing acts as a stop for the
    // whole deck, and is refused only if nothing was sounding either.
    juce::var launch (Call& call)
    {
        int scene = -1;
        juce::var refusal;

        if (! sceneOf (call, scene, refusal))
            return refusal;

        auto& edit = *call.edit();
        // This and the sounding count below are taken before launchScene, which changes what both
        // of them measure.
        const bool wasPlaying = edit.getTransport().isPlaying();
        // An empty value means there is no beat to wait for; has_value() is later passed on as the
        // quantised flag.
        const auto at = dawsession::nextLaunchQBeat (edit);
        const int soundingBefore = soundingClips (edit);
        const int launched = dawsession::launchScene (edit, scene, at);

        if (launched == 0)
        {
            // The row's launch already told every channel to stop: those count as stopped.
            const int stopped = std::max (soundingBefore, dawsession::stopAllClips (edit));

            if (stopped == 0)
                return Call::fail ("no clips in that scene");

            // Nothing was launched, so the deck gives playback up here instead of taking it
            // through takePlayback.
            call.session.leaveDeckPlayback();
            return replyWith ({ { "launched", 0 }, { "stopped", stopped } });
        }

        takePlayback (call, at.has_value(), wasPlaying);
        return replyWith ({ { "launched", launched } });
    }

    juce::var duplicate (Call& call)
    {
        int scene = -1;
        juce::var refusal;

        if (! sceneOf (call, scene, refusal))
            return refusal;

        auto& edit = *call.edit();

        // A copy needs a free row, so the limit is tested before the step begins and before any
        // clip is copied.
        if (edit.getSceneList().getNumScenes() >= maxScenes)
            return Call::fail (fullDeckRefusal (call.key));

        call.beginStep ("duplicate scene");
        const int copy = dawsession::duplicateScene (edit, scene);

        // A negative index is how duplicateScene reports that it made no copy; otherwise the value
        // is the new row's index, which the reply carries.
        if (copy < 0)
            return Call::fail ("scene index out of range");

        return replyWith ({ { "scene", copy } });
    }

    juce::var removeRow (Call& call)
    {
        int scene = -1;
        juce::var refusal;

        if (! sceneOf (call, scene, refusal))
            return refusal;

        call.beginStep ("delete scene");

        if (! dawsession::deleteScene (*call.edit(), scene))
            return Call::fail ("scene index out of range");

        return replyWith ({ { "scene", scene } });
    }

    juce::var renameRow (Call& call)
    {
        int scene = -1;
        juce::var refusal;

        if (! sceneOf (call, scene, refusal))
            return refusal;

        // Only a missing name is refused here. An empty one is an argument like any other and goes
        // on to renameScene.
        if (! call.hasArg ("name"))
            return Call::fail ("scene.rename needs a name");

        const auto name = call.strArg ("name");
        call.beginStep ("rename scene");

        if (! dawsession::renameScene (*call.edit(), scene, name))
            return Call::fail ("scene index out of range");

        return replyWith ({ { "scene", scene }, { "name", name.trim() } });
    }

    /** The arrangement's sections: the arranger track's clips of positive length. */
    int sectionCount (te::Edit& edit)
    {
        // Start must lie strictly before end, so a section of zero length is not counted; an edit
        // without an arranger track gives 0.
        int count = 0;

        if (auto* arranger = edit.getArrangerTrack())
            for (auto* section : arranger->getClips())
                if (section->getPosition().getStart() < section->getPosition().getEnd())
                    ++count;

        return count;
    }

    juce::var fromSections (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const int sections = sectionCount (*edit);
        // Held at zero so that an edit already at or over the limit never reports negative room.
        const int room = std::max (0, maxScenes - edit->getSceneList().getNumScenes());

        // All or nothing: with 5 sections and room for 3 the command is refused before any scene
        // is made. Equal numbers pass, and so do no sections at all, which are answered further
        // down when made is 0.
        if (room < sections)
            return Call::fail ("scene.from_sections: " + juce::String (sections) + " sections need " + juce::String (sections)
                               + " new scenes and the Rizu Vuva has room for " + juce::String (room) + " (it holds "
                               + juce::String (maxScenes) + " at most) - delete scenes first");

        call.beginStep ("scenes from sections");
        int filled = 0;
        // Two results come back: the scenes made as the return value, and the number of slots
        // filled through the pointer.
        const int made = dawsession::scenesFromSections (*edit, &filled);

        if (made == 0)
            return Call::fail ("no arrangement sections (add some with section.add)");

        return replyWith ({ { "scenes", made }, { "slots_filled", filled } });
    }

    //==============================================================================
    juce::var stopClips (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        // Takes no launch beat, unlike stopTrack. Finding nothing to stop is no failure: the deck
        // still leaves playback and the reply says 0.
        const int stopped = dawsession::stopAllClips (*edit);
        call.session.leaveDeckPlayback();
        return replyWith ({ { "stopped", stopped } });
    }

    juce::var playClips (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        // Read before launchAllSlots, since takePlayback needs to know how the transport stood
        // before the launch.
        const bool wasPlaying = edit->getTransport().isPlaying();
        const auto at = dawsession::nextLaunchQBeat (*edit);
        // Without the Rizu Vuva panel there is no remembered pad to choose: the first filled one plays.
        const int playing = dawsession::launchAllSlots (*edit, at, {});

        if (playing == 0)
            return Call::fail ("no loops loaded" + emDash + "drop a loop into the deck first");

        takePlayback (call, at.has_value(), wasPlaying);
        return replyWith ({ { "playing", playing } });
    }

    juce::var stopTrack (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const auto name = call.strArg ("track");
        auto* track = call.session.tracks().trackById (name);

        if (track == nullptr)
            return Call::fail ("no track " + name);

        // The stop is given the same launch point a launch would use. Only this track's clips are
        // addressed, and deck playback is left as it is, so the other tracks go on.
        const int stopped = dawsession::stopTrackClips (*track, dawsession::nextLaunchQBeat (*edit));
        return replyWith ({ { "track", track->getName() }, { "clips_stopped", stopped } });
    }

    //==============================================================================
    juce::var backToArrangement (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto& deck = call.session.deck();
        // Stays null when no track is named, which below means the whole session.
        te::AudioTrack* track = nullptr;

        if (call.hasArg ("track"))
        {
            const auto name = call.strArg ("track");
            track = call.session.tracks().trackById (name);

            if (track == nullptr)
                return Call::fail ("no track " + name);

            // While the deck owns playback a single track cannot be handed back, so past this
            // block a non-null track implies that deck.playback is false.
            if (deck.playback)
                return Call::fail ("the session owns playback" + emDash
                                   + "transport.back_to_arrangement with no track hands the whole session back, or "
                                     "track.stop_clips stops just this track's clips");
        }

        // A running capture is finished first, so what it gathered is dealt with before playback
        // changes hands.
        if (deck.capture)
            call.session.finishDeckCapture();

        int returned = 0;

        // Without deck playback the tracks are returned directly, one or all; with it, the
        // session's own exit does the work.
        if (track != nullptr || ! deck.playback)
        {
            returned = dawsession::backToArrangement (*edit, track);
            // The 0.05 s is slack: in a 60 s edit a position of 60.03 stays and 60.10 goes back to
            // zero. A recording transport is never moved, because that would break the take.
            auto& transport = edit->getTransport();

            // A transport left past the arrangement's end goes back to its start.
            if (transport.getPosition().inSeconds() > edit->getLength().inSeconds() + 0.05 && ! transport.isRecording())
            {
                // Stopped before the position is set, so playback does not jump to the start and
                // carry on from there.
                if (transport.isPlaying())
                    transport.stop (false, false, true);

                transport.setPosition (te::TimePosition());
            }
        }
        else
        {
            // Counted before the exit, because the reply tells how many tracks were in slot mode
            // when the session was handed back.
            returned = dawsession::slotModeTrackCount (*edit);
            call.session.exitDeckPlayback();
        }

        return replyWith ({ { "tracks_returned", returned } });
    }

    //==============================================================================
    juce::var capture (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto& session = call.session;
        auto& deck = session.deck();
        // Without "on" the command toggles: it asks for the opposite of the present state.
        const bool wanted = call.boolArg ("on", ! deck.capture);

        // Asking for the state already in force succeeds and changes nothing. Going on would clear
        // the runs of a capture in progress.
        if (wanted == deck.capture)
            return replyWith ({ { "capture", wanted } });

        if (wanted)
        {
            // Leftovers of an earlier capture are cleared and the start beat is set before the
            // flag goes up, so capture is never on with old data. The start is kept in beats,
            // converted from the transport's time through the tempo sequence.
            deck.captureRuns.clear();
            deck.captureEvents.clear();
            deck.captureStartBeat = edit->tempoSequence.toBeats (edit->getTransport().getPosition()).inBeats();
            deck.capture = true;
            call.host.deckCaptureChanged();
            call.host.status ("session record armed" + emDash + "the arrangement is recording live");
            return replyWith ({ { "capture", true } });
        }

        // Ends the capture and returns the number of clips placed. Zero is a normal outcome with
        // its own status text, not a failure.
        const int placed = session.finishDeckCapture();
        call.host.status (placed > 0 ? "jam captured: " + juce::String (placed) + " clip(s) added to the arrangement"
                                     : juce::String ("session record off (nothing played)"));
        return replyWith ({ { "placed", placed }, { "capture", false } });
    }

    // Toggles a session take: a first call arms and starts it, a call while it rolls punches out.
    // The order of the steps between matters, as each one relies on the state the one before it
    // left.
    juce::var record (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto& session = call.session;
        auto& deck = session.deck();
        auto& transport = edit->getTransport();

        if (transport.isRecording())
        {
            // Pending slot takes are what tells a session take from an arrangement take; without
            // them the recording belongs to transport.record and is left running.
            if (deck.pendingSlotTakes.empty())
                return Call::fail ("an arrangement take is rolling (stop it with transport.record)");

            // Punching out keeps the takes; the take check lands them in their pads.
            transport.stopRecording (false);
            dawcore::takecheck::stopped (call.session, call.host);
            return Call::ok();
        }

        // Takes still waiting from an earlier recording are landed first, because pendingSlotTakes
        // is overwritten below and they would be lost.
        session.landPendingSlotTakes();

        // Inputs are readied before arming, and only if a take needs audio.
        if (dawsession::takeNeedsAudioInputs (*edit))
            dawcore::channelops::ensureInputs (session);

        // Filled by armSessionRecord with the tracks and the scene each records into; the reply is
        // built from it.
        std::vector<std::pair<te::AudioTrack*, int>> pairs;
        auto armed = dawsession::armSessionRecord (*edit, pairs);

        if (armed.empty())
            return Call::fail ("no record-armed track (arm one in its head card first)");

        deck.pendingSlotTakes = std::move (armed);

        // Remembered before enterDeckPlayback changes it, so that slotTakeDidNotStart can be told
        // whether the deck was already on if the start fails.
        const bool deckWasOn = deck.playback;
        session.enterDeckPlayback (false);

        // Only a stopped transport is parked on the grid; one that is playing keeps its position,
        // so the music does not jump.
        if (! transport.isPlaying())
            dawsession::parkOnLaunchGrid (*edit);

        // Comes after the parking, which may move the position, and before the start, so the noted
        // beat is where the take begins.
        session.noteSlotTakeStart (edit->tempoSequence.toBeats (transport.getPosition()).inBeats(), 0.0);

        if (! dawsession::startSlotTake (*edit))
            return session.slotTakeDidNotStart (deckWasOn);

        // The scene reported is that of the first pair, even if other tracks record into other
        // rows; -1 stands for no pair.
        return replyWith ({ { "tracks", (int) pairs.size() }, { "scene", pairs.empty() ? -1 : pairs.front().second } });
    }

    juce::var toArrangement (Call& call)
    {
        int scene = -1;
        juce::var refusal;

        if (! sceneOf (call, scene, refusal))
            return refusal;

        // In seconds, and settled before the step begins, so a refused start leaves the
        // arrangement untouched. The reply returns it, which tells the caller where the row went
        // when the playhead was used.
        double start = 0.0;

        if (! launcherargs::arrangementStartOf (call, start, refusal))
            return refusal;

        // Moving is the default; the flag chooses the step's name as well as what
        // sceneToArrangement does.
        const bool copy = call.boolArg ("copy", false);
        call.beginStep (copy ? "copy scene to arrangement" : "scene to arrangement");
        const int placed = dawsession::sceneToArrangement (*call.edit(), scene, start, copy);

        if (placed == 0)
            return Call::fail ("no clips in that scene");

        // Reached only when at least one clip was placed, so an empty row causes no rebuild and no
        // take check.
        launcherargs::showPlacedInArrangement (call, "scene");
        return replyWith ({ { "clips", placed }, { "start_s", start } });
    }
}


namespace dawcmd
{
// Ties each command id to its handler. An id must appear once across the table, since a later
// assignment replaces the earlier handler without notice.
void registerLauncherSceneSessionCases (SessionCaseTable& table)
{
    using namespace launcher_scene_session_detail;

    table[10813] = add;
    table[10818] = launch;
    table[10819] = stopClips;
    table[10945] = duplicate;
    table[10952] = fromSections;
    table[10995] = removeRow;
    table[11003] = stopTrack;
    table[11004] = renameRow;
    table[11022] = playClips;
    table[10941] = backToArrangement;
    table[10950] = capture;
    table[10997] = record;
    table[10947] = toArrangement;
}
}
