#include "daw/session/DawSlotClips.h"

#include "daw/session/DawClipOrder.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/SceneList.h"

namespace te = tracktion::engine;

te::Clip* dawsession::clipToSlot (te::Edit& edit, te::AudioTrack& track, int clipIndex, int scene, bool copy)
{
    const auto& clips = track.getClips();
    const int index = clipIndex < 0 ? clips.size() - 1 : clipIndex;

    if (! juce::isPositiveAndBelow (index, clips.size()) || ! juce::isPositiveAndBelow (scene, te::ClipSlotList::maxNumSlots))
        return nullptr;

    auto* clip = clips[index];
    edit.getSceneList().ensureNumberOfScenes (scene + 1);
    track.getClipSlotList().ensureNumberOfSlots (scene + 1);
    auto* slot = track.getClipSlotList().getSlot (scene);

    if (slot == nullptr)
        return nullptr;

    if (copy)
        return cloneClipInto (*slot, *clip);

    te::Clip::Ptr held (clip);
    return slot->setClip (clip) ? slot->getClip() : nullptr;
}

te::AudioClipBase* dawsession::setSlotClipGain (te::AudioTrack& track, int scene, double gainDb)
{
    auto* slot = track.getClipSlotList().getSlot (scene);
    auto* clip = slot != nullptr ? dynamic_cast<te::AudioClipBase*> (slot->getClip()) : nullptr;

    if (clip != nullptr)
        clip->setGainDB ((float) juce::jlimit (-60.0, 24.0, gainDb));

    return clip;
}
