// The Rizu Vuva's command that needs the session window: putting a row into the arrangement
// at the playhead the arrangement shows. The other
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

    // Fills start from start_s or the playhead, places the row there as one undo step, then
    // refreshes the window. With the playhead at 12.5 s and no arguments besides the scene, start
    // is 12.5, copy is false and the reply carries start_s 12.5.
    juce::var toArrangement (Call& call)
    {
        int scene = -1;
        juce::var refusal;

        if (! sceneOf (call, scene, refusal))
            return refusal;

        auto& window = call.window;
        const bool given = call.hasArg ("start_s");
        const double start = given ? (double) call.args["start_s"] : window.editPlayheadSeconds();

        // Only a start the caller gave is tested; exactly 0.0 is accepted as the beginning of the
        // timeline.
        if (given && start < 0.0)
            return Call::fail ("scene.to_arrangement: start_s is before the start of the timeline");

        const bool copy = call.boolArg ("copy", false);
        // The step opens before the model is touched, so the placement falls under this name; the
        // refusals above return without opening one.
        call.beginStep (copy ? "copy scene to arrangement" : "scene to arrangement");
        const int placed = dawsession::sceneToArrangement (*call.edit(), scene, start, copy);

        if (placed == 0)
            return Call::fail ("no clips in that scene");

        // The placement has changed the edit, not the view, which may not exist.
        if (window.arrangeView != nullptr)
            window.arrangeView->rebuildClips();

        window.afterRecordingStopped();

        if (window.launcherPlayback)
            call.host.status ("scene placed at the playhead" + emDash + juce::String::fromUTF8 ("\xe2\x87\xa4 ARRANGE (or Space) plays the arrangement"));

        // The reply gives the position really used, so a caller who left out start_s learns where
        // the clips went.
        return replyWith ({ { "clips", placed }, { "start_s", start } });
    }
}

namespace dawcmd
{
void registerLauncherSceneCases (CaseTable& table)
{
    using namespace launcher_scene_commands_detail;
    table[10947] = toArrangement;
}
}
