/*
 * Picks the snapshot a follow action leads to and tells when launcher playback has run past the
 * edit's end, reading state without changing the edit or its transport.
 */
#include "daw/session/DawLauncherWatch.h"

#include "daw/session/DawLauncherModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

int dawsession::snapshotFollowTarget (const juce::var& snapshots, int current, const juce::String& action)
{
    auto* list = snapshots.getArray();

    if (list == nullptr || list->isEmpty() || ! juce::isPositiveAndBelow (current, list->size()))
        return -1;

    const int n = list->size();
    auto& random = juce::Random::getSystemRandom();

    if (action == "next")      return (current + 1) % n;
    // Adding n keeps the remainder from going negative: from 0 in a list of 4 this gives 3.
    if (action == "previous")  return (current + n - 1) % n;
    if (action == "first")     return 0;
    if (action == "last")      return n - 1;
    if (action == "again")     return current;
    if (action == "any")       return random.nextInt (n);

    if (action == "other")
    {
        if (n == 1)
            return current;

        // Draws from one fewer and steps over the current index: with n 4 and current 1, draws of
        // 0, 1 and 2 give 0, 2 and 3, each equally likely.
        const int r = random.nextInt (n - 1);
        return r >= current ? r + 1 : r;
    }

    return -1;
}

bool dawsession::shouldParkAfterLauncher (te::Edit& edit)
{
    // The transport first: the edit's length is a walk over every clip, asked on every tick.
    auto& transport = edit.getTransport();

    if (! transport.isPlaying() || transport.isRecording())
        return false;

    const double length = edit.getLength().inSeconds();

    if (length <= 1.0)
        return false;

    if (transport.getPosition().inSeconds() <= length + 1.0)
        return false;

    bool slotMode = false;

    for (auto* track : te::getAudioTracks (edit))
        slotMode = slotMode || track->playSlotClips.get();

    // Without a track in slot mode the launched clips are not even asked about.
    return slotMode && ! anyLaunchedClipActive (edit);
}
