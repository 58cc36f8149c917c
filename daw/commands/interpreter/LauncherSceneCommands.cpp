// The Rizu Vuva's commands that need the session window's deck state: putting a row into the
// arrangement, handing playback back to the arrangement, recording a session take into the
// armed channels' pads, and capturing what the deck plays into the arrangement. The other
// row and deck commands run on the session (daw/commands/core/LauncherSceneSessionCommands.cpp).
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/commands/core/LauncherArgs.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherScenes.h"
#include "daw/session/DawInputs.h"
#include "daw/session/DawSlotRecording.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/EditTracks.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

namespace launcher_scene_commands_detail
{
    namespace te = tracktion::engine;
    using Call = DawComponent::CommandCall;
    using launcherargs::replyWith;
    using launcherargs::sceneOf;

    const juce::String emDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    juce::var toArrangement (Call& call)
    {
        int scene = -1;
        juce::var refusal;

        if (! sceneOf (call, scene, refusal))
            return refusal;

        auto& window = call.window;
        const bool given = call.hasArg ("start_s");
        const double start = given ? (double) call.args["start_s"] : window.editPlayheadSeconds();

        if (given && start < 0.0)
            return Call::fail ("scene.to_arrangement: start_s is before the start of the timeline");

        const bool copy = call.boolArg ("copy", false);
        call.beginStep (copy ? "copy scene to arrangement" : "scene to arrangement");
        const int placed = dawsession::sceneToArrangement (*call.edit(), scene, start, copy);

        if (placed == 0)
            return Call::fail ("no clips in that scene");

        if (window.arrangeView != nullptr)
            window.arrangeView->rebuildClips();

        window.afterRecordingStopped();

        if (window.launcherPlayback)
            call.host.status ("scene placed at the playhead" + emDash + juce::String::fromUTF8 ("\xe2\x87\xa4 ARRANGE (or Space) plays the arrangement"));

        return replyWith ({ { "clips", placed }, { "start_s", start } });
    }

    //==============================================================================
    juce::var backToArrangement (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto& window = call.window;
        te::AudioTrack* track = nullptr;

        if (call.hasArg ("track"))
        {
            const auto name = call.strArg ("track");
            track = window.trackById (name);

            if (track == nullptr)
                return Call::fail ("no track " + name);

            if (window.launcherPlayback)
                return Call::fail ("the session owns playback" + emDash
                                   + "transport.back_to_arrangement with no track hands the whole session back, or "
                                     "track.stop_clips stops just this track's clips");
        }

        if (window.launcherCapture)
            window.finishLauncherCapture();

        int returned = 0;

        if (track != nullptr || ! window.launcherPlayback)
        {
            returned = dawsession::backToArrangement (*edit, track);
            auto& transport = edit->getTransport();

            // A transport left past the arrangement's end goes back to its start.
            if (transport.getPosition().inSeconds() > edit->getLength().inSeconds() + 0.05 && ! transport.isRecording())
            {
                if (transport.isPlaying())
                    transport.stop (false, false, true);

                transport.setPosition (te::TimePosition());
            }
        }
        else
        {
            returned = dawsession::slotModeTrackCount (*edit);
            window.exitSessionPlayback();
        }

        return replyWith ({ { "tracks_returned", returned } });
    }

    //==============================================================================
    juce::var capture (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto& window = call.window;
        const bool wanted = call.boolArg ("on", ! window.launcherCapture);

        if (wanted == window.launcherCapture)
            return replyWith ({ { "capture", wanted } });

        if (wanted)
        {
            window.captureRuns.clear();
            window.captureEvents.clear();
            window.captureStartBeat = edit->tempoSequence.toBeats (edit->getTransport().getPosition()).inBeats();
            window.launcherCapture = true;
            window.syncLauncherCapturePreview();
            call.host.status ("session record armed" + emDash + "the arrangement is recording live");
            return replyWith ({ { "capture", true } });
        }

        const int placed = window.finishLauncherCapture();
        call.host.status (placed > 0 ? "jam captured: " + juce::String (placed) + " clip(s) added to the arrangement"
                                     : juce::String ("session record off (nothing played)"));
        return replyWith ({ { "placed", placed }, { "capture", false } });
    }

    juce::var record (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto& window = call.window;
        auto& transport = edit->getTransport();

        if (transport.isRecording())
        {
            if (window.pendingSlotTakes.empty())
                return Call::fail ("an arrangement take is rolling (stop it with transport.record)");

            // Punching out keeps the takes; the take check lands them in their pads.
            transport.stopRecording (false);
            window.afterRecordingStopped();
            return Call::ok();
        }

        window.landPendingSlotTakes();

        if (dawsession::takeNeedsAudioInputs (*edit))
            window.ensureInputs();

        std::vector<std::pair<te::AudioTrack*, int>> pairs;
        auto armed = dawsession::armSessionRecord (*edit, pairs);

        if (armed.empty())
            return Call::fail ("no record-armed track (arm one in its head card first)");

        window.pendingSlotTakes = std::move (armed);

        const bool sessionWasOn = window.launcherPlayback;
        window.enterSessionPlayback (false);

        if (! transport.isPlaying())
            dawsession::parkOnLaunchGrid (*edit);

        window.noteSlotTakeStart (edit->tempoSequence.toBeats (transport.getPosition()).inBeats(), 0.0);

        if (! dawsession::startSlotTake (*edit))
            return window.slotTakeDidNotStart (sessionWasOn);

        return replyWith ({ { "tracks", (int) pairs.size() }, { "scene", pairs.empty() ? -1 : pairs.front().second } });
    }
}

namespace dawcmd
{
void registerLauncherSceneCases (CaseTable& table)
{
    using namespace launcher_scene_commands_detail;
    table[10941] = backToArrangement;
    table[10947] = toArrangement;
    table[10950] = capture;
    table[10997] = record;
}
}
