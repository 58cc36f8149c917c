// The edit snapshot the brain reads: one builder for a session on its own and for the session
// window alike. The model's parts are the session's; what shows the session adds only what it
// alone knows (SessionHost::snapshotViews, SessionHost::openProjects, SessionHost::viewChoices).
#include "daw/core/Session.h"

#include "daw/core/CommandDoors.h"
#include "daw/core/SessionHost.h"
#include "daw/core/SnapshotParts.h"
#include "daw/core/SnapshotViews.h"
#include "daw/core/brain/MixApply.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SnapshotRecordCache.h"

namespace dawcore
{
juce::var Session::snapshot (bool fresh)
{
    auto* e = edit();

    if (e == nullptr)
        return {};

    // The selected tracks and the track the focus armed are the session's; the host's views
    // add the focus and their own choices.
    SnapshotViews views;
    views.selection.tracks = trackSelection.selected;
    views.selection.implicitArmTrack = recordArmState.implicitArmTrack;
    hostRef.snapshotViews (views);

    // The track records are kept from one build to the next, whatever builds them.
    if (snapshotRecordCache == nullptr)
        snapshotRecordCache = std::make_shared<snapshotcache::RecordCache>();

    // The channels' devices are read from their chains.
    const auto& f = views.faces;
    auto snapshot = editsnapshot::snapshot (*e, nullptr, &mixapply::chainNodes (*this), libraryProject.get(),
                                            deckPlayState.capture, deckPlayState.playback, f.compScope,
                                            views.tempoLaneOpen, views.selection, views.computerKeyboard,
                                            f.gateTape, f.multibandTapes, f.saturationCards, f.ottTapes,
                                            f.clipperScope, f.overdriveScope, f.saturationTape, f.delayTape,
                                            f.reverbTape, f.irPrint, f.widthScope,
                                            views.spectrogramPicture, views.spectrogramUnder, views.spectrogramFull,
                                            views.timeRulerHidden, snapshotRecordCache.get());

    // The command list's states are the session's, whatever shows it (in place: the edit's
    // part lists the plain catalogue at its end).
    if (auto* root = snapshot.getDynamicObject())
        root->setProperty ("commands", commanddoors::catalogue (*this, views.commandsAsAgent));

    // What the session holds beside the edit: a quantised launch that waits, the projects
    // open, the chat sessions, then the lists and the views' choices.
    snapshotparts::appendDeckWait (*this, snapshot);
    snapshotparts::appendOpenProjects (*this, snapshot);
    snapshotparts::appendChatSessions (*this, snapshot);
    snapshotparts::appendChoices (*this, snapshot);

    // The mix sum goes with the snapshot a reply reads.
    if (fresh)
        snapshotparts::appendMixSum (*this, snapshot);

    return snapshot;
}
}
