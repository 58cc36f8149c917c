/*
 * Changes one clip in place: its loop, its warp map, its groove and its list of offline effects.
 * Loop switching reads start, end and offset in seconds, then hands them to a helper that sets or
 * clears the loop range first and writes the matching position last. Taking a groove off runs
 * through restoreWarpMap, which clears the markers and inserts those that parseWarpMap lets
 * through its WarpMarkerSieve. Effects live as children of the clip's effects state, so that state
 * is created before an effect is added and switched off once the last one is gone.
 */
#include "daw/session/DawClipEdits.h"

#include "daw/app/StoredIds.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/LowPassPlugin.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace clip_edits_detail
{
    // In seconds, tested on source and warp time separately: 1.0:2.0 and 1.0:2.1 are two markers,
    // since only their source times agree.
    constexpr double sameMarkerTolerance = 1.0e-6;

    te::TimePosition clipEditTime (double seconds)        { return te::TimePosition::fromSeconds (seconds); }
    te::TimeDuration clipEditDuration (double seconds)   { return te::TimeDuration::fromSeconds (seconds); }

    /** `value` wrapped into [0, length) when the length is above 1e-9; else unchanged. */
    double wrapInto (double value, double length)
    {
        // fmod by zero gives NaN, which loopOff would carry into the clip's position.
        if (length <= 1.0e-9)
            return value;

        // fmod keeps the sign of the value, so a negative phase is lifted by one length: with
        // length 4, 9 becomes 1 and -0.5 becomes 3.5.
        auto phase = std::fmod (value, length);
        return phase < 0.0 ? phase + length : phase;
    }

    double beatsPerSecondAt (const te::Edit& edit, double seconds)
    {
        // The floor keeps the result usable as a divisor in loopOff.
        return std::max (edit.tempoSequence.getBeatsPerSecondAt (clipEditTime (seconds)), 1.0e-6);
    }

    double beatsAt (const te::Edit& edit, double seconds)
    {
        return edit.tempoSequence.toBeats (clipEditTime (seconds)).inBeats();
    }

    double timeOfBeats (const te::Edit& edit, double beats)
    {
        return edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beats)).inSeconds();
    }

    void place (te::Clip& clip, double start, double end, double offset)
    {
        // An end before the start collapses onto it and a negative offset becomes 0: start 4, end
        // 3, offset -0.2 gives an empty clip at 4 with offset 0.
        clip.setPosition ({ { clipEditTime (start), clipEditTime (std::max (end, start)) }, clipEditDuration (std::max (offset, 0.0)) });
    }

    /** Switching an audio clip's loop on: the loop is the stretch of the file it played. */
    juce::String loopAudioOn (te::Edit& edit, te::AudioClipBase& clip, double s, double e, double off)
    {
        // Source length is in file seconds, so the speed ratio turns it into timeline seconds: a
        // 10 s file at ratio 2 lasts 5 s, and an 8 s clip of it loops 5 s.
        const auto playable = std::min (e - s, clip.getSourceLength() / std::max (clip.getSpeedRatio(), 1.0e-6));

        if (playable <= 1.0e-4)
            return "the clip is too short to loop";

        double end = e;

        if (clip.autoTempo.get())
        {
            // The offset is converted at the tempo of the clip's start, while the length is the
            // difference of two beat positions and so follows tempo changes inside the clip.
            const auto b = beatsPerSecondAt (edit, s);
            clip.setLoopRangeBeats ({ te::BeatPosition::fromBeats (off * b),
                                      te::BeatDuration::fromBeats (beatsAt (edit, e) - beatsAt (edit, s)) });
        }
        else
        {
            // Without auto tempo the loop is measured in seconds, and the clip's end is drawn in
            // to one pass when the file runs out before it.
            clip.setLoopRange ({ clipEditTime (off), clipEditTime (off + playable) });
            end = s + playable;
        }

        // The loop range now begins at the old offset; keeping that offset in the position as well
        // would count it twice.
        place (clip, s, end, 0.0);
        return {};
    }

    /** Switching a loop off keeps the pass the clip's start was in and ends where it ends. */
    void loopOff (te::Edit& edit, te::Clip& clip, double s, double e, double off)
    {
        auto* midi = dynamic_cast<te::MidiClip*> (&clip);

        if (midi != nullptr || clip.beatBasedLooping())
        {
            // Loop length, loop start and offset are all read before the range is cleared below,
            // because clearing it discards them.
            const auto bps = beatsPerSecondAt (edit, s);
            const auto length = clip.getLoopLengthBeats().inBeats();
            const auto loopStart = clip.getLoopStartBeats().inBeats();
            const auto offsetBeats = midi != nullptr ? midi->getOffsetInBeats().inBeats() : off * bps;
            const auto phase = wrapInto (offsetBeats, length);
            // The clip ends where the current pass does, unless it ended earlier. At a steady 120
            // bpm, a 4 beat loop with offset 5 has phase 1, so 3 beats remain and the end is at
            // most 1.5 s after the start.
            const auto end = std::min (e, timeOfBeats (edit, beatsAt (edit, s) + (length - phase)));

            if (midi != nullptr)
                clip.setLoopRange ({});
            else
                clip.setLoopRangeBeats ({});

            // Without a loop the offset counts from the start of the content, so the loop's own
            // start is added: phase 1 in a loop starting at beat 8 gives 9 beats, 4.5 s at 120
            // bpm.
            place (clip, s, end, (phase + loopStart) / bps);
            return;
        }

        const auto length = clip.getLoopLength().inSeconds();
        const auto loopStart = clip.getLoopStart().inSeconds();
        // The same sums in seconds: a 4 s loop with offset 5 has phase 1 and leaves 3 s to play.
        const auto phase = wrapInto (off, length);
        const auto end = std::min (e, s + (length - phase));
        clip.disableLooping();
        place (clip, s, end, phase + loopStart);
    }
}

//==============================================================================
juce::String dawsession::serializeWarpMap (const te::AudioClipBase& clip)
{
    juce::StringArray pieces;

    // The cast is needed to reach the warp manager from a const clip; the markers are only read
    // here.
    for (auto& m : const_cast<te::AudioClipBase&> (clip).getWarpTimeManager().getMarkers())
        pieces.add (juce::String (m.sourceTime.inSeconds(), 9) + ":" + juce::String (m.warpTime.inSeconds(), 9));

    return pieces.joinIntoString (";");
}

void dawsession::restoreWarpMap (te::AudioClipBase& clip, const juce::String& text)
{
    auto& warp = clip.getWarpTimeManager();
    // The old markers go first, otherwise the map from the text would be mixed with the one
    // already there.
    warp.removeAllMarkers();
    warp.insertMarkers (parseWarpMap (text));
}

std::vector<te::WarpMarker> dawsession::parseWarpMap (const juce::String& text)
{
    using namespace clip_edits_detail;
    std::vector<te::WarpMarker> markers;
    WarpMarkerSieve sieve;

    for (auto& piece : juce::StringArray::fromTokens (text, ";", {}))
    {
        if (! piece.containsChar (':'))
            continue;

        // The first colon splits the piece: "1.5:1.75" is source 1.5 and warp 1.75. Text that is
        // no number reads as 0 rather than being rejected.
        const te::WarpMarker m { clipEditTime (piece.upToFirstOccurrenceOf (":", false, false).getDoubleValue()),
                                 clipEditTime (piece.fromFirstOccurrenceOf (":", false, false).getDoubleValue()) };

        // keep also records the marker it accepts, so it is called once per marker. The sieve is
        // new for each text, so duplicates are judged within that text alone.
        if (sieve.keep (m))
            markers.push_back (m);
    }

    return markers;
}

// Binary search finds the first kept marker whose source time could be near, and the walk stops
// once source times pass the window. With (1.0, 2.0) kept, (1.0000005, 2.0) is refused, while
// (1.0, 2.5) is kept and inserted.
bool dawsession::WarpMarkerSieve::keep (const te::WarpMarker& m)
{
    using namespace clip_edits_detail;
    const auto source = m.sourceTime.inSeconds(), warp = m.warpTime.inSeconds();

    // A NaN source is near nothing and stays out of the order; the window is wider than the
    // tolerance, so rounding at its edges never hides a near marker from the exact test.
    if (std::isnan (source))
        return true;

    const auto near = [] (double a, double b) { return std::abs (a - b) <= sameMarkerTolerance; };
    const auto from = std::lower_bound (bySource.begin(), bySource.end(), source - 2.0 * sameMarkerTolerance,
                                        [] (const std::pair<double, double>& kept, double t) { return kept.first < t; });

    for (auto i = from; i != bySource.end() && i->first <= source + 2.0 * sameMarkerTolerance; ++i)
        if (near (i->first, source) && near (i->second, warp))
            return false;

    // Inserting at the sorted place keeps bySource ordered, which both binary searches depend on;
    // appending at the end would make them miss markers.
    const auto at = std::upper_bound (bySource.begin(), bySource.end(), source,
                                      [] (double t, const std::pair<double, double>& kept) { return t < kept.first; });
    bySource.insert (at, { source, warp });
    return true;
}

bool dawsession::removeGrooveFromAudioClip (te::AudioClipBase& clip, juce::UndoManager* undo)
{
    auto& state = clip.state;

    if (! state.hasProperty (kGrooveNameProp) && ! state.hasProperty (kGrooveBaseProp))
        return false;

    // A clip with a groove name but no base map yields an empty text here, so its markers are
    // cleared and none are inserted.
    restoreWarpMap (clip, state[kGrooveBaseProp].toString());

    // A missing switch counts as on, so warp time is turned off only when it was recorded as off
    // before the groove.
    if (! (bool) state.getProperty (kGrooveWarpWasOn, true))
        clip.warpTime = false;

    // Removed last, because the map and the switch above are read from these same properties.
    for (auto* id : { &kGrooveNameProp, &kGrooveStrProp, &kGrooveBaseProp, &kGrooveWarpWasOn })
        state.removeProperty (*id, undo);

    return true;
}

//==============================================================================
juce::String dawsession::clipLoopRefusal (te::Clip& clip, bool turningOn)
{
    if (dynamic_cast<te::StepClip*> (&clip) != nullptr)
        return "a step clip repeats its pattern across its whole length already - drag its right edge (or clip.trim) to make it longer";

    auto* audio = dynamic_cast<te::AudioClipBase*> (&clip);

    if (audio == nullptr && dynamic_cast<te::MidiClip*> (&clip) == nullptr)
        return "only an audio or MIDI clip loops";

    // Beats are needed only to switch a loop on. A clip that loops already passes, since
    // setClipLooping then has nothing to do.
    if (audio != nullptr && turningOn && audio->autoTempo.get() && ! audio->isLooping()
        && audio->getLoopInfo().getNumBeats() <= 1.0e-6)
        return "this audio clip's file holds no beat length to loop on";

    return {};
}

juce::String dawsession::setClipLooping (te::Edit& edit, te::Clip& clip, bool on, bool& changed)
{
    using namespace clip_edits_detail;
    changed = false;

    // Tested before the current state, so a step clip gets its explanation whichever way the
    // switch is asked for.
    if (auto refusal = clipLoopRefusal (clip, on); refusal.isNotEmpty())
        return refusal;

    // Nothing to do is no refusal: the answer is empty and `changed` stays false, which is how a
    // caller tells it from a real switch.
    if (clip.isLooping() == on)
        return {};

    const auto pos = clip.getPosition();
    const auto s = pos.getStart().inSeconds(), e = pos.getEnd().inSeconds(), off = pos.getOffset().inSeconds();

    if (on)
    {
        if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip))
        {
            if (auto refusal = loopAudioOn (edit, *audio, s, e, off); refusal.isNotEmpty())
                return refusal;
        }
        else if (auto* midi = dynamic_cast<te::MidiClip*> (&clip))
        {
            midi->setNumberOfLoops (1);
        }

        // The clip itself is asked whether it loops now, so a setting that did not take is
        // reported instead of assumed.
        changed = clip.isLooping();
        return changed ? juce::String() : juce::String ("the clip could not be set to loop");
    }

    loopOff (edit, clip, s, e, off);
    changed = ! clip.isLooping();
    return changed ? juce::String() : juce::String ("the clip's loop could not be switched off");
}

//==============================================================================
te::ClipEffect::EffectType dawsession::clipEffectTypeFromString (const juce::String& word)
{
    using T = te::ClipEffect::EffectType;
    const auto w = word.trim().toLowerCase();

    if (w == "filter")                              return T::filter;
    if (w == "step_volume" || w == "stepvolume")    return T::stepVolume;
    if (w == "invert")                              return T::invert;
    if (w == "make_mono" || w == "makemono")        return T::makeMono;
    if (w == "tape_stop" || w == "tapestartstop")   return T::tapeStartStop;
    return T::none;
}

bool dawsession::addClipEffect (te::AudioClipBase& clip, const juce::String& typeWord, double value, bool highPass)
{
    using T = te::ClipEffect::EffectType;
    const auto type = clipEffectTypeFromString (typeWord);

    if (type == T::none || ! clip.canHaveEffects())
        return false;

    // The effects state may not exist yet; enabling creates it, which is why the list is fetched
    // again afterwards.
    if (! clip.getClipEffectsState().isValid())
        clip.enableEffects (true, false);

    auto list = clip.getClipEffectsState();

    if (! list.isValid())
        return false;

    auto& edit = clip.edit;

    if (type != T::filter)
    {
        // Index -1 appends at the end. `value` and `highPass` play no part for these types.
        te::ClipEffect::createEffectAndAddToValueTree (edit, list, type, -1);
    }
    else
    {
        auto plugin = edit.getPluginCache().createNewPlugin (juce::Identifier (te::LowPassPlugin::xmlTypeName), {});
        auto* filter = dynamic_cast<te::LowPassPlugin*> (plugin.get());

        if (filter == nullptr)
            return false;

        // Out of range frequencies are clamped, not refused: 5 becomes 10 and 30000 becomes 22000.
        const auto frequency = (float) juce::jlimit (10.0, 22000.0, value);
        filter->setLowPass (! highPass);
        filter->setFrequency (frequency);
        filter->flushPluginStateToValueTree();

        // Written out in full: a value equal to the plug-in's default is otherwise left implicit.
        filter->state.setProperty ("mode", highPass ? "highpass" : "lowpass", nullptr);
        filter->state.setProperty ("frequency", frequency, nullptr);
        filter->state.setProperty ("process", false, nullptr);

        // The effect is assembled without undo while it is still outside the edit; only the final
        // append is recorded, so one undo takes away the whole effect with its filter.
        juce::ValueTree effect ("EFFECT");
        effect.setProperty ("type", te::ClipEffect::typeToString (T::filter), nullptr);
        effect.appendChild (filter->state, nullptr);
        list.appendChild (effect, &edit.getUndoManager());
    }

    clip.markAsDirty();
    return true;
}

bool dawsession::removeClipEffect (te::AudioClipBase& clip, int index)
{
    auto list = clip.getClipEffectsState();

    // The type test keeps a child that is not an effect from being removed by its index.
    if (! list.isValid() || ! juce::isPositiveAndBelow (index, list.getNumChildren()) || ! list.getChild (index).hasType ("EFFECT"))
        return false;

    list.removeChild (index, &clip.edit.getUndoManager());

    if (list.getNumChildren() > 0)
    {
        clip.markAsDirty();
        return true;
    }

    clip.enableEffects (false, false);
    clip.sourceMediaChanged();
    return true;
}
