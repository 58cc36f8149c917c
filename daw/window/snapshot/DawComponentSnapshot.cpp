// The session window's edit snapshot: the session builds it (Session::snapshot, one builder for
// a session on its own and the window alike; its parts: daw/core/SnapshotParts.h; its store,
// the push and the timer's quiet time: daw/core/SnapshotPush.h); the window adds only what its
// views know (snapshotViews, openProjects, viewChoices).

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/core/SnapshotParts.h"
#include "daw/core/brain/ErrandStart.h"
#include "daw/core/SnapshotPush.h"
#include "daw/core/SnapshotViews.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

#include "daw/snapshot/ClipQueries.h"
#include "daw/snapshot/EditSnapshot.h"
#include "daw/snapshot/SnapshotRecordCache.h"

#include "engine/model/AudioTrack.h"

namespace dawcomponent_snapshot_detail
{
    /** Puts the window's agent-view flag back when a build ends, also by an exception. */
    struct FlagRestore
    {
        FlagRestore (bool& f, bool value) : flag (f), saved (f)    { flag = value; }
        ~FlagRestore()                                             { flag = saved; }
        bool& flag;
        const bool saved;
    };
}

juce::var DawComponent::buildFreshEditSnapshot()
{
    return buildEditSnapshot (true);
}

juce::var DawComponent::buildEditSnapshot (bool fresh)
{
    if (edit == nullptr)
        return {};

    // While the agent's picture is read, the command list shows the agent's commands as
    // the agent may use them, not as a running errand of its own would grey them out.
    dawcomponent_snapshot_detail::FlagRestore agentView (buildingSnapshot, fresh ? true : buildingSnapshot);

    // The session's one build; the window's views come in through snapshotViews and viewChoices.
    return dawcore::snapshotpush::sessionBuild (*session, fresh);
}

void DawComponent::snapshotViews (dawcore::SnapshotViews& views)
{
    const auto selection = currentSelection();

    views.commandsAsAgent = buildingSnapshot;
    views.selection.focusedTrack = selection.focusedTrack;
    views.selection.trackFocus = selection.trackFocus;
    views.computerKeyboard = computerKeyboardVar();
    views.tempoLaneOpen = arrangeView != nullptr && arrangeView->tempoLaneShown;
    views.timeRulerHidden = arrangeView != nullptr && ! arrangeView->bottomRulerShown;
    views.faces = faceViews;
    views.spectrogramPicture = spectrogramPicture;
    views.spectrogramUnder = spectrogramUnder;
    views.spectrogramFull = spectrogramFull;
}

void DawComponent::pushFreshEditSnapshot()
{
    dawcore::snapshotpush::pushFresh (*session, [this] (bool fresh) { return buildEditSnapshot (fresh); });
}

void DawComponent::refreshStoredSnapshotIfBehind()
{
    dawcore::snapshotpush::refreshIfBehind (*session, [this] (bool fresh) { return buildEditSnapshot (fresh); });
}

void DawComponent::markSnapshotOwed (bool stamp)
{
    session->owedSnapshot().mark (stamp, nowMs());
    wakeSession();
}

void DawComponent::tickEditSnapshot()
{
    // The timer's build reads the command list as the agent may use it.
    dawcore::snapshotpush::tick (*session, [this] (bool fresh)
    {
        dawcomponent_snapshot_detail::FlagRestore timerBuild (buildingSnapshot, true);
        return buildEditSnapshot (fresh);
    }, nowMs());
}

tracktion::engine::AudioTrack* DawComponent::trackByExactName (const juce::String& name) const
{
    // The exact, case-sensitive lookup the freeze refusals use too (indexed during a rebuild).
    return trackIndex.trackByExactName (name);
}

void DawComponent::stampSnapshotSeq (juce::var& snapshot)
{
    dawcore::snapshotparts::stamp (*session, snapshot, snapshotSeq);
}

void DawComponent::appendMixSum (juce::var& snapshot)
{
    dawcore::snapshotparts::appendMixSum (*session, snapshot);
}

void DawComponent::appendSessionWait (juce::var& snapshot)
{
    dawcore::snapshotparts::appendDeckWait (*session, snapshot);
}

void DawComponent::appendOpenProjects (juce::var& snapshot)
{
    dawcore::snapshotparts::appendOpenProjects (*session, snapshot);
}

juce::var DawComponent::openProjects() const
{
    juce::Array<juce::var> projects;

    auto add = [&projects] (const juce::String& dir, const juce::String& name, bool focused)
    {
        auto* p = new juce::DynamicObject();
        p->setProperty ("dir", dir);
        p->setProperty ("name", name);
        p->setProperty ("focused", focused);
        projects.add (juce::var (p));
    };

    // Before the application hands the window its list, the window knows only itself.
    if (pickerPaths.isEmpty())
        add (projectFolder.getFullPathName(), projectFolder.getFileName(), frontProject == this);

    for (int i = 0; i < pickerPaths.size(); ++i)
        add (pickerPaths[i], i < pickerNames.size() ? pickerNames[i] : juce::File (pickerPaths[i]).getFileName(),
             i == pickerCurrent);

    return projects;
}

void DawComponent::appendSessions (juce::var& snapshot)
{
    dawcore::snapshotparts::appendChatSessions (*session, snapshot);
}

juce::Array<chatsessions::Meta, juce::DummyCriticalSection, 0> DawComponent::chatSessionMetas() const
{
    return allProjectSessions();
}

juce::var DawComponent::sessionsVar (const juce::Array<chatsessions::Meta, juce::DummyCriticalSection, 0>& metas,
                                     const juce::String& activeId)
{
    return dawcore::snapshotparts::chatSessions (metas, activeId);
}

editsnapshot::Selection DawComponent::currentSelection() const
{
    editsnapshot::Selection s;
    s.tracks = selectedTrackNames;
    s.focusedTrack = focusedTrackName;
    s.trackFocus = trackFocusFlag && focusedTrackName.isNotEmpty() && focusedTrackName != "master";
    s.implicitArmTrack = implicitArmTrackName;
    // The device chain view and the arrangement add their selections once they exist.
    return s;
}

juce::var DawComponent::computerKeyboardVar() const
{
    if (! computerKeyboard.on)
        return {};

    auto* k = new juce::DynamicObject();
    k->setProperty ("on", true);
    k->setProperty ("octave", computerKeyboard.octave);
    k->setProperty ("base_note", computerKeyboard.octave * 12 + 60);
    k->setProperty ("velocity", computerKeyboard.velocity);
    return juce::var (k);
}

bool DawComponent::clipAddress (tracktion::engine::Clip* clip, juce::String& trackName, int& index) const
{
    return edit != nullptr && dawsession::clipAddress (*edit, clip, trackName, index);
}

std::map<juce::String, juce::var> DawComponent::snapshotLiveChains()
{
    return dawcore::errandstart::liveChains (*session);
}
