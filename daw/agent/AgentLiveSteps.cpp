/*
 * Brackets one agent command: take runs before it and sets a baseline, and joinTurn runs after it
 * and records the difference as undo steps. The chains hold their own baseline, while the pans
 * travel in the returned value by track id, so both calls need the same edit. A track added in
 * between has no noted pan and is passed over.
 */
#include "daw/agent/AgentLiveSteps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawAutomationRegions.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <cmath>

namespace te = tracktion::engine;

namespace agentsteps
{
    Before take (te::Edit& edit)
    {
        Before before;

        for (auto* chain : dawsession::everyChainNode (edit))
            chain->syncChainProperty();

        for (auto* track : te::getAudioTracks (edit))
            if (auto* volume = track->getVolumePlugin())
                before.pans[track->itemID.toString()] = (float) volume->state.getProperty ("pan", 0.0f);

        return before;
    }

    void joinTurn (te::Edit& edit, const Before& before)
    {
        auto& undo = edit.getUndoManager();

        if (undo.isPerformingUndoRedo())
            return;

        for (auto* chain : dawsession::everyChainNode (edit))
            chain->commitChainUndoable();

        for (auto* track : te::getAudioTracks (edit))
        {
            auto* volume = track->getVolumePlugin();
            const auto was = before.pans.find (track->itemID.toString());

            if (volume == nullptr || was == before.pans.end())
                continue;

            const auto now = (float) volume->state.getProperty ("pan", 0.0f);

            if (std::abs (now - was->second) < 1.0e-6f)
                continue;

            // Back to where it was without a step, then forward again as one.
            volume->state.setProperty ("pan", was->second, nullptr);
            // Setting a property to the value it already has records nothing, which is why the old
            // pan had to be restored first.
            volume->state.setProperty ("pan", now, &undo);

            if (volume->panParam != nullptr)
                volume->panParam->updateFromAttachedValue();
        }
    }
}
