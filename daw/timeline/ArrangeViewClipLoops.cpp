// The arrangement's loop switch of a clip and its clip effects. Effects are rendered by the
// engine in the background: the view watches for the new playback files for a while.
#include "daw/timeline/ArrangeView.h"

#include "daw/session/DawClipEdits.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"

namespace te = tracktion::engine;

namespace arrange_clip_loops_detail
{
    /** Thirty seconds of the view's 60 Hz timer. */
    constexpr int proxyWatchTicks = 1800;
}

juce::String ArrangeView::loopClip (te::Clip* clip, std::optional<bool> on, juce::DynamicObject* reply)
{
    if (clip == nullptr)
        return "clip not found";

    const bool wanted = on.value_or (! clip->isLooping());

    if (auto refusal = dawsession::clipLoopRefusal (*clip, wanted); refusal.isNotEmpty())
        return refusal;

    if (wanted != clip->isLooping())
        openStep (wanted ? "loop clip" : "clip loop off");

    bool changed = false;

    if (auto refusal = dawsession::setClipLooping (edit, *clip, wanted, changed); refusal.isNotEmpty())
        return refusal;

    if (reply != nullptr)
    {
        const auto pos = clip->getPosition();
        const bool looping = clip->isLooping();
        reply->setProperty ("looping", looping);
        reply->setProperty ("changed", changed);
        reply->setProperty ("start_s", pos.getStart().inSeconds());
        reply->setProperty ("length_s", pos.getLength().inSeconds());

        if (looping)
        {
            if (dynamic_cast<te::MidiClip*> (clip) != nullptr || clip->beatBasedLooping())
            {
                reply->setProperty ("loop_start_beats", clip->getLoopStartBeats().inBeats());
                reply->setProperty ("loop_length_beats", clip->getLoopLengthBeats().inBeats());
            }
            else
            {
                reply->setProperty ("loop_start_s", clip->getLoopStart().inSeconds());
                reply->setProperty ("loop_length_s", clip->getLoopLength().inSeconds());
            }

            reply->setProperty ("note", "take the clip's right edge further to repeat its loop (clip.trim end_s)");
        }
    }

    if (changed)
        rebuildClips();

    return {};
}

juce::String ArrangeView::agentLoopClip (const juce::String& trackText, int index, std::optional<bool> on, juce::DynamicObject* reply)
{
    return loopClip (clipAt (trackText, index), on, reply);
}

juce::String ArrangeView::loopSelectedClip (bool& found)
{
    found = false;

    if (selectedBox != nullptr && selectedBox->clip != nullptr)
    {
        found = true;
        return loopClip (selectedBox->clip, std::nullopt);
    }

    if (selectedNoteClip != nullptr && laneOfMidiOrStep (selectedNoteClip) >= 0)
    {
        found = true;
        return loopClip (selectedNoteClip, std::nullopt);
    }

    return {};
}

bool ArrangeView::agentAddClipEffect (const juce::String& trackText, int index, const juce::String& type, double value, bool highPass)
{
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr || dawsession::clipEffectTypeFromString (type) == te::ClipEffect::EffectType::none
        || ! clip->canHaveEffects())
        return false;

    openStep ("add clip effect");

    if (! dawsession::addClipEffect (*clip, type, value, highPass))
        return false;

    proxyWatchTicks = arrange_clip_loops_detail::proxyWatchTicks;
    repaint();
    return true;
}

bool ArrangeView::agentRemoveClipEffect (const juce::String& trackText, int index, int effectIndex)
{
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr)
        return false;

    openStep ("remove clip effect");

    if (! dawsession::removeClipEffect (*clip, effectIndex))
        return false;

    proxyWatchTicks = arrange_clip_loops_detail::proxyWatchTicks;
    repaint();
    return true;
}
