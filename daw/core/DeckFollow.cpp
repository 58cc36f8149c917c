// The armed follow action of a recalled deck snapshot: what arms it and what forgets it.
#include "daw/core/DeckFollow.h"

#include "daw/session/DawLauncherSnapshots.h"

#include "engine/model/Edit.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace dawcore
{
void DeckFollow::arm (te::Edit& edit, const juce::String& snapshotName, std::optional<te::MonotonicBeat> launchBeat)
{
    name.clear();
    start = 0.0;
    latched = false;
    armed = false;

    if (snapshotName.isEmpty())
        return;

    // Armed under the snapshot's stored name, and only when it has a follow.
    const auto list = dawsession::launcherSnapshots (edit);
    const int index = dawsession::launcherSnapshotIndex (list, snapshotName);

    if (index < 0 || ! list[index].getProperty ("follow", {}).isObject())
        return;

    name = list[index].getProperty ("name", {}).toString();
    armed = true;

    // The bars count from the beat the recall launched on. Launched at once, the watcher
    // finds it: the first start of a pad from here on (playback's beats never go back).
    if (launchBeat)
    {
        start = launchBeat->v.inBeats();
        latched = true;
        return;
    }

    auto* context = edit.getTransport().getCurrentPlaybackContext();
    const auto sync = context != nullptr ? context->getSyncPoint() : std::nullopt;
    start = sync ? sync->monotonicBeat.v.inBeats() : 0.0;
}

void DeckFollow::forgetUnlessFollowed (const juce::String& snapshotName, bool stillFollows)
{
    // The armed follow of this snapshot stays armed only while it still has one.
    if (armed && name.equalsIgnoreCase (snapshotName.trim()) && ! stillFollows)
    {
        armed = false;
        name.clear();
    }
}
}
