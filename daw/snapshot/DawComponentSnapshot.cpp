// The session window's edit snapshot: building it with the window's appenders (the stamp and
// the parts the session holds are the core's: daw/core/SnapshotParts.h), the "seq" counter,
// the stored copy and the session timer's push.

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/core/SnapshotParts.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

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

    const auto selection = currentSelection();
    const auto keyboard = computerKeyboardVar();
    const auto& f = faceViews;

    if (snapshotRecords == nullptr)
        snapshotRecords = std::make_shared<snapshotcache::RecordCache>();

    auto snapshot = editsnapshot::snapshot (*edit, &commandManager, &trackedNodes, library.get(),
                                            launcherCapture, launcherPlayback, f.compScope,
                                            arrangeView != nullptr && arrangeView->tempoLaneShown,
                                            selection, keyboard,
                                            f.gateTape, f.multibandTapes, f.saturationCards, f.ottTapes,
                                            f.clipperScope, f.overdriveScope, f.saturationTape, f.delayTape,
                                            f.reverbTape, f.irPrint, f.widthScope,
                                            spectrogramPicture, spectrogramUnder, spectrogramFull,
                                            arrangeView != nullptr && ! arrangeView->bottomRulerShown,
                                            snapshotRecords.get());

    appendSessionWait (snapshot);
    appendOpenProjects (snapshot);
    appendSessions (snapshot);
    appendViewState (snapshot);

    if (fresh)
        appendMixSum (snapshot);

    stampSnapshotSeq (snapshot);
    return snapshot;
}

void DawComponent::pushFreshEditSnapshot()
{
    if (edit == nullptr)
        return;

    storeEditSnapshot (buildEditSnapshot (true));
    freshSnapshotOwed = false;

    // Reliable: a command's reply names this snapshot's "seq" and must not overtake it.
    if (brain.isConnected())
        pushEditSnapshot (true);
}

void DawComponent::refreshStoredSnapshotIfBehind()
{
    if (edit == nullptr)
        return;

    if (const auto version = editVersion(); version != snapshotSeenVersion || freshSnapshotOwed.load())
    {
        snapshotSeenVersion = version;
        freshSnapshotOwed = false;
        storeEditSnapshot (buildEditSnapshot (false));
    }
}

void DawComponent::markSnapshotOwed (bool stamp)
{
    session->owedSnapshot().mark (stamp, nowMs());
    wakeSession();
}

void DawComponent::tickEditSnapshot()
{
    // The tree version (and the edit watcher, which stamps on its own): any change of the
    // edit's tree restarts the quiet time.
    if (edit != nullptr)
    {
        if (const auto version = editVersion(); version != snapshotSeenVersion)
        {
            snapshotSeenVersion = version;
            markSnapshotOwed (true);
        }
    }

    if (edit != nullptr && freshSnapshotOwed.load()
         && nowMs() - snapshotStampMs >= static_cast<juce::uint32> (snapshotQuietMs))
    {
        freshSnapshotOwed = false;
        const bool wasBuilding = buildingSnapshot;
        buildingSnapshot = true;
        storeEditSnapshot (buildEditSnapshot (false));

        // Not ready: the build is kept for later; a push that could not go is owed.
        if (brainUp.load())
            pushEditSnapshot (false);

        buildingSnapshot = wasBuilding;
        return;
    }

    // An unwritten tail goes first; a skipped push is sent again from a fresh build.
    if (! brainUp.load())
        return;

    if (brain.pushTailPending.load() && ! brain.flushTail (0))
        return;

    if (editStateOwed.load())
        pushEditSnapshot (false);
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
    auto* obj = snapshot.getDynamicObject();

    if (obj == nullptr)
        return;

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

    obj->setProperty ("projects", projects);
}

void DawComponent::appendSessions (juce::var& snapshot)
{
    if (auto* obj = snapshot.getDynamicObject())
        obj->setProperty ("chat_sessions", sessionsVar (chatSessionMetas(), chatSessionId));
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
    if (clip == nullptr || edit == nullptr)
        return false;

    for (auto* t : tracktion::engine::getAudioTracks (*edit))
    {
        const int i = t->getClips().indexOf (clip);

        if (i >= 0)
        {
            trackName = t->getName();
            index = i;
            return true;
        }
    }

    return false;
}

std::map<juce::String, juce::var> DawComponent::snapshotLiveChains()
{
    // Deep copies (getChainVar hands one out): the errand thread keeps them while the message
    // thread changes the chains.
    std::map<juce::String, juce::var> chains;

    for (const auto& entry : trackedNodes)
        if (entry.second != nullptr)
            chains[entry.first] = entry.second->getChainVar();

    return chains;
}
