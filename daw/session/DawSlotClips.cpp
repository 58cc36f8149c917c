/*
 * Moves or copies an arrangement clip into a launcher slot and makes it ready to loop there. Both
 * ways first grow the scenes and slots and stop the clip that is being replaced, then share the
 * final steps that set up playback and the loop region. A moved audio clip also carries a record
 * of its earlier form, taken before the move and stamped on last.
 */
#include "daw/session/DawSlotClips.h"

#include "daw/session/DawClipOrder.h"
#include "daw/session/DawLauncherLoops.h"
#include "daw/session/DawLauncherSlots.h"
#include "daw/session/DawSlotLoopInfo.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"

namespace te = tracktion::engine;

te::Clip* dawsession::clipToSlot (te::Edit& edit, te::AudioTrack& track, int clipIndex, int scene, bool copy)
{
    const auto& clips = track.getClips();
    // Any negative index means the last clip. On an empty track that gives -1, which the range
    // check turns away.
    const int index = clipIndex < 0 ? clips.size() - 1 : clipIndex;

    if (! juce::isPositiveAndBelow (index, clips.size()) || ! juce::isPositiveAndBelow (scene, te::ClipSlotList::maxNumSlots))
        return nullptr;

    // The counted pointer keeps the clip alive while it changes owner.
    te::Clip::Ptr clip (clips[index]);

    if (edit.getSceneList().getNumScenes() <= scene)
        edit.getSceneList().ensureNumberOfScenes (scene + 1);

    track.getClipSlotList().ensureNumberOfSlots (scene + 1);
    auto* slot = track.getClipSlotList().getSlot (scene);

    if (slot == nullptr)
        return nullptr;

    // Stopped without a beat, so at once, while the old clip can still be reached through the
    // slot.
    if (auto* old = slot->getClip())
        if (auto handle = old->getLaunchHandle())
            handle->stop (std::nullopt);

    te::Clip* placed = nullptr;
    juce::ValueTree record;

    if (copy)
    {
        slot->setClip (nullptr);
        placed = cloneClipInto (*slot, *clip);

        if (placed == nullptr)
            return nullptr;

        if (auto* audio = dynamic_cast<te::AudioClipBase*> (placed))
            seedSlotLoopInfo (edit, *audio);
    }
    else
    {
        // Must come before the loop info is seeded and the clip leaves the arrangement, since both
        // change what is recorded.
        record = predeck::take (*clip);

        // The beat length is read while the clip still shows its arrangement form.
        if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip.get()))
            seedSlotLoopInfo (edit, *audio);

        const auto id = clip->itemID;

        // The id check makes sure that the slot holds this very clip and not another one.
        if (! slot->setClip (clip.get()) || slot->getClip() == nullptr || slot->getClip()->itemID != id)
            return nullptr;

        placed = slot->getClip();
    }

    slotClipPlaysDirect (*placed);
    seedSlotRegionFromClipWindow (edit, *placed);

    if (! copy && dynamic_cast<te::AudioClipBase*> (placed) != nullptr)
        predeck::stamp (*placed, record);

    return placed;
}

te::AudioClipBase* dawsession::setSlotClipGain (te::AudioTrack& track, int scene, double gainDb)
{
    auto* slot = track.getClipSlotList().getSlot (scene);
    auto* clip = slot != nullptr ? dynamic_cast<te::AudioClipBase*> (slot->getClip()) : nullptr;

    if (clip != nullptr)
        clip->setGainDB ((float) juce::jlimit (-60.0, 24.0, gainDb));

    return clip;
}
