/*
 * Works out the stretch of source each looping pad repeats and writes it to the clip as a loop
 * range in beats. Region edits, play mode changes and new deck loop lengths all end in
 * applyLoopBarsToClip, which combines the pad's region, the deck's bar length and the clip's full
 * length. The region is kept as properties on the clip's state and the deck length as one on the
 * edit's state, so both must be stored before that call. Follow actions are handled separately, on
 * the clip's own follow action list.
 */
#include "DawLauncherLoops.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawSlotLoopInfo.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/FollowActions.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace te = tracktion::engine;

namespace
{
    te::Clip* launcherClipIn (te::AudioTrack& track, int slot)
    {
        auto slots = track.getClipSlotList().getClipSlots();
        // The range test comes first because the slot pointer is dereferenced straight away.
        return slot >= 0 && slot < slots.size() ? slots[slot]->getClip() : nullptr;
    }

    double clipLengthInBeats (te::Clip& clip)
    {
        return clip.getEndBeat().inBeats() - clip.getStartBeat().inBeats();
    }

    /** A region's length limited to at least min(room, 1) and at most room. */
    double limitRegionLength (double length, double room)
    {
        // The lower bound shrinks with the room so that the two limits never cross. With 8 beats
        // of room a length of 0.25 becomes 1; with 0.5 beats of room any length becomes 0.5.
        return juce::jlimit (std::min (room, 1.0), std::max (room, 0.0), length);
    }

    /** The short names a pad's follow action may be given by (in lower case). */
    std::optional<te::FollowAction> shortFollowAction (const juce::String& lower)
    {
        using A = te::FollowAction;
        static const std::pair<const char*, A> names[] = {
            { "none", A::none },                  { "off", A::none },
            { "stop", A::globalStop },
            { "again", A::globalPlayAgain },      { "repeat", A::globalPlayAgain }, { "play_again", A::globalPlayAgain },
            { "next", A::trackNext },
            { "previous", A::trackPrevious },     { "prev", A::trackPrevious },
            { "first", A::trackFirst },           { "last", A::trackLast },
            { "any", A::trackAny },               { "other", A::trackOther },
            { "round_robin", A::trackRoundRobin }, { "roundrobin", A::trackRoundRobin },
        };

        // Names are compared exactly, so the caller must already have lowered the case.
        for (auto& [name, action] : names)
            if (lower == name)
                return action;

        return std::nullopt;
    }
}

void dawsession::applyLoopBarsToClip (te::Edit& edit, te::Clip& clip, double bars, bool force, double atBeat)
{
    // Done before the canLoop test below, so that an audio clip is prepared before it is judged.
    if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip))
        makeSlotClipLoopable (edit, *audio);

    if (! clip.canLoop() || (! force && ! clip.isLooping()))
        return;

    const auto full = fullSlotLoopBeats (clip);
    // The start stays at least one beat before the end when the clip is longer than a beat, which
    // leaves something to loop.
    const auto start = juce::jlimit (0.0, std::max (full - 1.0, 0.0), slotLoopStartBeats (clip));

    auto numerator = atBeat >= 0.0 ? edit.tempoSequence.getTimeSigAt (te::BeatPosition::fromBeats (atBeat)).getNumerator()
                                   : edit.tempoSequence.getTimeSigAt (edit.getTransport().getPosition()).getNumerator();
    // A bar is counted as the numerator's number of beats, so 2 bars in 3/4 make 6 beats.
    const auto beatsPerBar = numerator < 2 ? 1.0 : (double) numerator;

    auto length = full;
    // The pad's own length wins over the deck's bars; with neither set, the full length stands.
    if (auto own = slotLoopLenOverrideBeats (clip); own > 0.0)
        length = own;
    else if (bars > 0.0)
        length = bars * beatsPerBar;

    // The loop may not run past the source. With 16 full beats, a start at 14 and one 4/4 bar
    // asked for, the 4 beats are cut to 2.
    length = limitRegionLength (length, full - start);
    clip.setLoopRangeBeats (te::BeatRange (te::BeatPosition::fromBeats (start), te::BeatDuration::fromBeats (length)));
}

double dawsession::deckLoopBars (te::Edit& edit)
{
    return (double) edit.state.getProperty (storedids::launcherLoopBars, 0.0);
}

int dawsession::applyLauncherLoopLength (te::Edit& edit, double bars)
{
    // The length is stored through the undo manager even when no slot holds a clip, so pads set to
    // loop later can read it through deckLoopBars.
    edit.state.setProperty (storedids::launcherLoopBars, bars, &edit.getUndoManager());
    int visited = 0;

    for (auto* track : te::getAudioTracks (edit))
        for (auto* slot : track->getClipSlotList().getClipSlots())
            if (auto* clip = slot->getClip())
            {
                // Without force, one-shot pads keep their play mode, yet they are still included
                // in the visited count.
                applyLoopBarsToClip (edit, *clip, bars, false, -1.0);
                ++visited;
            }

    auto& quantisation = edit.getLaunchQuantisation().type;
    // Without a fixed loop length, launches fall back to a one-bar grid.
    const auto type = bars > 0.0 ? te::fromBarFraction (bars) : te::LaunchQType::bar;
    if (quantisation.get() != type)
        quantisation = type;

    return visited;
}

bool dawsession::setSlotLoopRegion (te::AudioTrack& track, int slot, double startBeats, double lengthBeats)
{
    auto* clip = launcherClipIn (track, slot);
    if (clip == nullptr)
        return false;

    auto& edit = track.edit;
    auto* audio = dynamic_cast<te::AudioClipBase*> (clip);
    // Loop info is seeded first because the beat count read below comes from it when it has one.
    if (audio != nullptr)
        seedSlotLoopInfo (edit, *audio);

    if (! clip->canLoop())
        return false;

    auto full = audio != nullptr && audio->getLoopInfo().getNumBeats() > 0.0 ? audio->getLoopInfo().getNumBeats()
                                                                             : clipLengthInBeats (*clip);
    full = std::max (full, 1.0);
    auto* um = &edit.getUndoManager();

    if (startBeats >= 0.0)
    {
        // With 16 full beats, a requested start of 20 is stored as 15. A start of 0 removes the
        // property instead of storing a zero.
        const auto s = std::min (startBeats, std::max (full - 1.0, 0.0));
        if (s > 0.0)
            clip->state.setProperty (storedids::loopStartBeats, s, um);
        else
            clip->state.removeProperty (storedids::loopStartBeats, um);
    }

    // Limited by the full length only, not by what remains after the start; applyLoopBarsToClip
    // makes that cut for the range it sets. The stored length therefore survives and can apply in
    // full again when the start moves back. A negative length matches neither branch and keeps the
    // override.
    if (lengthBeats > 0.0)
        clip->state.setProperty (storedids::loopLenBeats, juce::jlimit (std::min (full, 1.0), full, lengthBeats), um);
    else if (lengthBeats == 0.0)
        clip->state.removeProperty (storedids::loopLenBeats, um);

    applyLoopBarsToClip (edit, *clip, deckLoopBars (edit), false, -1.0);

    if (audio != nullptr)
        audio->setAutoTempo (true);

    return true;
}

void dawsession::seedSlotRegionFromClipWindow (te::Edit& edit, te::Clip& clip)
{
    const auto full = fullSlotLoopBeats (clip);
    auto start = clip.getOffsetInBeats().inBeats();
    auto length = clipLengthInBeats (clip);

    // Without auto-tempo the window is measured in seconds of playback, so it is converted to
    // beats of the source. If 8 seconds of source hold 16 beats, that is 2 beats per second; at
    // speed 1 an offset of 1 s becomes beat 2 and a 4 s window becomes 8 beats. At speed 2 the
    // same window covers twice as much source.
    if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip); audio != nullptr && ! audio->autoTempo.get())
        if (const auto sourceSeconds = audio->getSourceLength(); sourceSeconds > 0.0)
        {
            const auto beatsPerSecond = full / sourceSeconds;
            const auto speed = audio->getSpeedRatio() > 0.0 ? audio->getSpeedRatio() : 1.0;
            const auto pos = clip.getPosition();
            start = beatsPerSecond * speed * pos.getOffset().inSeconds();
            length = beatsPerSecond * speed * pos.getLength().inSeconds();
        }

    start = juce::jlimit (0.0, std::max (full - 1.0, 0.0), start);
    length = limitRegionLength (length, full - start);

    auto* um = &edit.getUndoManager();
    // A start this close to zero is treated as the clip's beginning and not stored.
    if (start > 0.01)
        clip.state.setProperty (storedids::loopStartBeats, start, um);
    // A window that reaches the end of the source gets no length override, so the pad can follow
    // the deck's loop length.
    if (length < full - start - 0.01)
        clip.state.setProperty (storedids::loopLenBeats, length, um);

    // Forced, because a clip taken from the arrangement may not be looping yet.
    applyLoopBarsToClip (edit, clip, deckLoopBars (edit), true, -1.0);
}

bool dawsession::setSlotPlayMode (te::AudioTrack& track, int slot, int loop, int autoTempo)
{
    juce::ignoreUnused (autoTempo);   // a pad always follows the tempo: the interpreter refuses "off"

    auto* clip = launcherClipIn (track, slot);
    if (clip == nullptr)
        return false;

    auto& edit = track.edit;
    auto* audio = dynamic_cast<te::AudioClipBase*> (clip);

    // Only 1 and 0 change the looping; other values fall through to the auto-tempo step.
    if (loop == 1)
    {
        if (audio != nullptr)
            seedSlotLoopInfo (edit, *audio);
        applyLoopBarsToClip (edit, *clip, deckLoopBars (edit), true, -1.0);
    }
    else if (loop == 0)
    {
        clip->disableLooping();
    }

    if (audio != nullptr)
        audio->setAutoTempo (true);

    return true;
}

juce::String dawsession::setSlotFollowAction (te::AudioTrack& track, int slot, const juce::String& action, double afterLoops)
{
    auto* clip = launcherClipIn (track, slot);
    if (clip == nullptr)
        return {};

    auto* follow = clip->getFollowActions();
    if (follow == nullptr)
        return {};

    const auto name = action.trim();
    // The engine's own names are tried before the short ones, so a name known to both takes the
    // engine's meaning.
    auto chosen = te::followActionFromString (name);
    if (! chosen)
        chosen = shortFollowAction (name.toLowerCase());

    // Rejected before the old actions are removed, so a bad name leaves the pad's follow action as
    // it was.
    if (! chosen || *chosen == te::FollowAction::globalReturnToArrangement)
        return {};

    follow->removeAllActions();

    if (*chosen == te::FollowAction::none)
    {
        // Clearing also resets the duration to zero beats, so no loop count from an earlier action
        // remains in force.
        follow->setDurationType (te::FollowActionDurationType::beats);
        follow->setBeats (te::BeatDuration());
        return te::toString (te::FollowAction::none);
    }

    follow->addAction (*chosen, 1.0);
    follow->setDurationType (te::FollowActionDurationType::loops);
    // A request for 0 loops becomes 1, while 2.5 is kept as given.
    follow->setNumLoops (std::max (afterLoops, 1.0));
    return te::toString (*chosen);
}
