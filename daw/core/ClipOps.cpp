// The clip operations on the edit: finding a command's track and clip, deleting, moving,
// trimming, splitting, duplicating and looping. The audio properties, the musical ones and
// the takes are in ClipOpsAudio.cpp, ClipOpsMusical.cpp and ClipOpsTakes.cpp.
#include "daw/core/ClipOps.h"

#include "daw/session/DawClipEdits.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/ArrangeRows.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"

#include <cstdio>

namespace te = tracktion::engine;

namespace clip_ops_detail
{
    /** Fixed notation with exactly `decimals` digits after the point. */
    juce::String fixed (double value, int decimals)
    {
        return juce::String (value, decimals);
    }

    /** What follows a delete's status text (the undo key in Linux key names). */
    juce::String undoHint()
    {
        // Goes through fromUTF8 because the middle dot is two bytes outside ASCII, which a plain
        // char literal given to juce::String must not hold.
        return juce::String::fromUTF8 (" \xc2\xb7 Ctrl+Z to undo");
    }

    te::TimePosition at (double seconds)
    {
        return te::TimePosition::fromSeconds (seconds);
    }

    /** The shortest general form with six significant digits ("50", "62.5"). */
    juce::String general (double value)
    {
        char text[32];
        // Six significant digits with sign and exponent, as in "-1.23457e-308", take 13
        // characters, so the buffer holds whatever a double prints.
        std::snprintf (text, sizeof (text), "%g", value);
        return text;
    }

    /** The clip's own audio track, or null. */
    te::AudioTrack* ownTrack (te::Clip& clip)
    {
        // The cast yields null both for a clip that has no track and for one whose track is of
        // another kind, so callers need a single test.
        return dynamic_cast<te::AudioTrack*> (clip.getClipTrack());
    }
}

namespace dawcore
{
ClipOps::ClipOps (te::Edit& e) : edit (e) {}

void ClipOps::openStep (const juce::String& name)
{
    // Callers run this after their checks and before their first change to the edit: a refused
    // command then leaves no step, and the whole change falls inside the step.
    dawsession::openUserEditStep (edit.getUndoManager(), name);
}

void ClipOps::say (const juce::String& text) const
{
    // Calling an empty std::function throws, so an operation nobody listens to has to skip the
    // call.
    if (onStatus != nullptr)
        onStatus (text);
}

void ClipOps::changed (const ClipChange& change) const
{
    if (onChange != nullptr)
        onChange (change);
}

void ClipOps::changed (ClipChange::Rebuild rebuild) const
{
    // The other fields keep their defaults, so this form leaves the selection and the scroll
    // position of a view alone.
    ClipChange change;
    change.rebuild = rebuild;
    changed (change);
}

//==============================================================================
te::AudioTrack* ClipOps::track (const juce::String& trackText) const
{
    // The rows as the arrangement lists them, with no group folded, so that what a text
    // names never depends on what a view shows; the returns come after them.
    for (const auto& row : dawsession::arrangeRows (edit, {}))
        if (row.track != nullptr && row.track->getName() == trackText)
            return row.track;

    // Returns are searched second, so an ordinary track wins when both carry the same name.
    for (auto* t : te::getAudioTracks (edit))
        if (dawsession::isReturnTrack (t) && t->getName() == trackText)
            return t;

    return nullptr;
}

te::Clip* ClipOps::clipAtIndex (te::AudioTrack* t, int index)
{
    // The null test stands first because the later ones read the track. With three clips, indices
    // 0 to 2 pass; 3 and -1 give null.
    if (t == nullptr || index < 0 || index >= t->getClips().size())
        return nullptr;

    return t->getClips()[index];
}

te::Clip* ClipOps::clip (const juce::String& trackText, int index) const
{
    // An unknown track text arrives as a null track, which clipAtIndex turns into a null clip, so
    // callers test only the clip.
    return clipAtIndex (track (trackText), index);
}

te::AudioClipBase* ClipOps::audioClip (const juce::String& trackText, int index) const
{
    return dynamic_cast<te::AudioClipBase*> (clip (trackText, index));
}

//==============================================================================
void ClipOps::removeClip (te::Clip* c)
{
    if (c == nullptr)
    {
        say ("nothing to delete");
        return;
    }

    // The name is copied before the removal: the track may hold the last reference to the clip, so
    // `c` must not be used after removeFromParent.
    const auto name = c->getName();
    openStep ("delete clip");
    c->removeFromParent();
    changed (ClipChange::Rebuild::yes);
    say ("deleted " + name + clip_ops_detail::undoHint());
}

bool ClipOps::deleteClip (const juce::String& trackText, int index)
{
    auto* c = clip (trackText, index);

    if (c == nullptr)
        return false;

    removeClip (c);
    return true;
}

bool ClipOps::moveClip (const juce::String& trackText, int index, double newStart)
{
    auto* c = clip (trackText, index);

    if (c == nullptr)
        return false;

    // The reference keeps `c` valid to the end of the method, whatever the edits below do to the
    // track's clip list.
    te::Clip::Ptr held (c);
    openStep ("move clip");
    // A negative start lands at 0, so -2.5 puts the clip at 0:00. The flags are "preserve sync"
    // off and "keep length" on: the content travels with the clip.
    c->setStart (clip_ops_detail::at (std::max (newStart, 0.0)), false, true);

    // Has to follow the move, since what is cleared depends on where the clip now stands.
    if (auto* own = clip_ops_detail::ownTrack (*c))
        dawsession::clearClipOverlaps (*own, c);

    changed (ClipChange::Rebuild::yes);
    return true;
}

juce::String ClipOps::trimClip (const juce::String& trackText, int index, bool hasStart, double start, bool hasEnd,
                                double end, double* outStart, double* outEnd)
{
    using clip_ops_detail::fixed;
    auto* c = clip (trackText, index);

    if (c == nullptr)
        return "clip not found";

    // Both old edges are read before anything changes: they stand in for an edge that wasn't
    // given, and the end limit and the order of the two edits below depend on them.
    const double s0 = c->getPosition().getStart().inSeconds();
    const double e0 = c->getPosition().getEnd().inSeconds();
    const double s = hasStart ? start : s0;

    if (hasStart && start < 0)
        return "start_s is before 0:00";

    const double e = hasEnd ? end : e0;

    // Crossed edges are refused here too: start 4.0 with end 3.5 gives -0.5 s, which the text
    // reports as 0.0 ms. Past this point the new end lies after the new start.
    if (e - s < 0.05)
        return "the clip would be " + fixed (std::max (e - s, 0.0) * 1000.0, 1) + " ms long - a clip is at least 50 ms (start "
             + fixed (s, 3) + " s" + ", end " + fixed (e, 3) + " s" + ")";

    const double earliest = dawsession::clipEarliestStartSeconds (*c);

    // The microsecond of tolerance lets an edge set exactly to its limit through despite
    // floating-point rounding.
    if (hasStart && start < earliest - 0.000001)
        return "start_s " + fixed (start, 3) + " s" + " is before the start of this clip's audio - its left edge can go back to "
             + fixed (earliest, 3) + " s" + " at most (move the clip with clip.move to place it earlier)";

    // The furthest end: where a plain audio clip's file runs out on the timeline.
    double furthest = 1000000000.0;

    if (auto* audio = dynamic_cast<te::AudioClipBase*> (c); audio != nullptr && ! audio->isLooping())
    {
        // A length of zero or less, or of 100000 s and more, counts as no usable limit and leaves
        // `furthest` at its huge default.
        const double longest = audio->getMaximumLength().inSeconds();

        // Start minus offset is where the file's beginning falls on the timeline. A clip at 10 s
        // with offset 2 s on a 30 s file has it at 8 s, so the file runs out at 38 s.
        if (longest > 0 && longest < 100000.0)
            furthest = longest + (s0 - audio->getPosition().getOffset().inSeconds());
    }

    // Only an end that also grows past the old one is refused. With a limit of 38 s and a clip
    // already ending at 40 s, 39 s is accepted and 41 s is not.
    if (hasEnd && e > furthest + 0.000001 && e > e0 + 0.000001)
        return "end_s " + fixed (e, 3) + " s" + " is past the end of this clip's audio file - its right edge can go to "
             + fixed (furthest, 3) + " s" + " at most (switch its loop on with clip.loop to make it longer)";

    te::Clip::Ptr held (c);
    openStep ("trim clip");

    const auto setEnd = [&] { c->setEnd (clip_ops_detail::at (e), true); };
    const auto setStart = [&] { dawsession::setClipStartKeepingContent (*c, s); };

    // When the new start is at or past the old end, the end goes first, or the start would pass it
    // on the way. Trimming 2..4 to 5..8 sets end 8, then start 5. Otherwise the start goes first,
    // which also suits a move to the left: 5..8 to 1..3 sets start 1, then end 3.
    if (hasStart && hasEnd && e0 <= s)
    {
        setEnd();
        setStart();
    }
    else
    {
        if (hasStart)
            setStart();

        if (hasEnd)
            setEnd();
    }

    // The edges are read back from the clip instead of echoing the request. A refused trim returns
    // earlier and leaves both outs untouched.
    if (outStart != nullptr)
        *outStart = c->getPosition().getStart().inSeconds();

    if (outEnd != nullptr)
        *outEnd = c->getPosition().getEnd().inSeconds();

    if (auto* own = clip_ops_detail::ownTrack (*c))
        dawsession::clearClipOverlaps (*own, c);

    changed (ClipChange::Rebuild::ifClipsChanged);
    return {};
}

//==============================================================================
juce::String ClipOps::splitClip (const juce::String& trackText, int index, double t)
{
    auto* c = clip (trackText, index);

    if (c == nullptr)
        return "no clip " + juce::String (index) + " on " + trackText;

    return splitClip (c, t, true);
}

juce::String ClipOps::splitClip (te::Clip* c, double t, bool recordUndo)
{
    // A null clip and a clip without an audio track of its own end in the same refusal.
    auto* own = c != nullptr ? clip_ops_detail::ownTrack (*c) : nullptr;

    if (own == nullptr)
        return "that clip is no longer on this track";

    const double s = c->getPosition().getStart().inSeconds(), e = c->getPosition().getEnd().inSeconds();
    juce::String reason;

    // A point exactly on an edge counts as outside, since one piece would be empty.
    if (t <= s || t >= e)
    {
        reason = "the split point is outside that clip (it runs " + juce::String (s, 3) + "s to " + juce::String (e, 3) + "s)";
    }
    else
    {
        // The least piece depends on the split time. If it is 0.05 s, cutting a 1.0..3.0 clip at
        // 2.98 is refused with "20.0 ms" as the shorter piece and "50 ms" as the least.
        const double piece = dawsession::minimumPieceSeconds (edit, t);

        if (t - s < piece || e - t < piece)
            reason = "that split would leave a piece of " + juce::String (std::min (t - s, e - t) * 1000.0, 1)
                   + " ms - too short to hear or grab; cut at least " + clip_ops_detail::general (piece * 1000.0)
                   + " ms from either edge";
    }

    if (reason.isNotEmpty())
    {
        say (juce::String::fromUTF8 ("couldn't split \xe2\x80\x94 ") + reason);
        return reason;
    }

    // Without `recordUndo` no step is opened here, so the cut belongs to whatever step the caller
    // has open.
    if (recordUndo)
        openStep ("split clip");

    te::Clip::Ptr held (c);
    // The engine hands back the new right piece, while `c` lives on as the left one, which is why
    // `c` is what gets selected below.
    auto* right = own->splitClip (*c, te::TimePosition::fromSeconds (t));

    if (right == nullptr)
    {
        changed (ClipChange::Rebuild::yes);
        say ("couldn't split there");
        return "the engine refused that split";
    }

    ClipChange change;
    change.rebuild = ClipChange::Rebuild::yes;
    change.select = c;
    changed (change);
    say ("split at " + juce::String (t, 2) + "s");
    return {};
}

//==============================================================================
bool ClipOps::duplicateClip (const juce::String& trackText, int index)
{
    auto* c = clip (trackText, index);

    if (c == nullptr)
        return false;

    duplicateClip (c);
    return true;
}

te::Clip* ClipOps::duplicateClip (te::Clip* c)
{
    auto* own = c != nullptr ? clip_ops_detail::ownTrack (*c) : nullptr;

    if (own == nullptr)
    {
        say (juce::String::fromUTF8 ("couldn't duplicate \xe2\x80\x94 that clip is no longer on this track"));
        return nullptr;
    }

    openStep ("duplicate clip");
    const double end = c->getPosition().getEnd().inSeconds();
    auto* copy = dawsession::cloneClipInto (*own, *c);

    if (copy == nullptr)
    {
        changed (ClipChange::Rebuild::yes);
        say ("couldn't duplicate that clip");
        return nullptr;
    }

    // The copy starts where the original ends, so a 4..6 clip gets its copy at 6..8. Overlaps are
    // cleared only after this move, so that they are judged at the copy's final place.
    copy->setStart (clip_ops_detail::at (end), false, true);
    dawsession::clearClipOverlaps (*own, copy);

    ClipChange change;
    change.rebuild = ClipChange::Rebuild::yes;
    change.select = copy;
    change.reveal = true;
    changed (change);
    say ("duplicated " + c->getName());
    return copy;
}

//==============================================================================
juce::String ClipOps::loopClip (const juce::String& trackText, int index, std::optional<bool> on, juce::DynamicObject* reply)
{
    return loopClip (clip (trackText, index), on, reply);
}

juce::String ClipOps::loopClip (te::Clip* c, std::optional<bool> on, juce::DynamicObject* reply)
{
    if (c == nullptr)
        return "clip not found";

    // An empty `on` asks for the opposite of the present state.
    const bool wanted = on.value_or (! c->isLooping());

    if (auto refusal = dawsession::clipLoopRefusal (*c, wanted); refusal.isNotEmpty())
        return refusal;

    // Asking for the state the clip already has opens no step, so it adds nothing to the undo
    // history.
    if (wanted != c->isLooping())
        openStep (wanted ? "loop clip" : "clip loop off");

    bool wasChanged = false;

    if (auto refusal = dawsession::setClipLooping (edit, *c, wanted, wasChanged); refusal.isNotEmpty())
        return refusal;

    if (reply != nullptr)
    {
        // Read after the edit, so the reply gives the position and loop state the clip really
        // ended up with.
        const auto pos = c->getPosition();
        const bool looping = c->isLooping();
        reply->setProperty ("looping", looping);
        reply->setProperty ("changed", wasChanged);
        reply->setProperty ("start_s", pos.getStart().inSeconds());
        reply->setProperty ("length_s", pos.getLength().inSeconds());

        if (looping)
        {
            // The loop range is reported in the unit the clip loops by: beats for MIDI clips and
            // beat-based audio loops, seconds for other audio. The property names differ
            // accordingly, so a reader of the reply finds one pair or the other.
            if (dynamic_cast<te::MidiClip*> (c) != nullptr || c->beatBasedLooping())
            {
                reply->setProperty ("loop_start_beats", c->getLoopStartBeats().inBeats());
                reply->setProperty ("loop_length_beats", c->getLoopLengthBeats().inBeats());
            }
            else
            {
                reply->setProperty ("loop_start_s", c->getLoopStart().inSeconds());
                reply->setProperty ("loop_length_s", c->getLoopLength().inSeconds());
            }

            reply->setProperty ("note", "take the clip's right edge further to repeat its loop (clip.trim end_s)");
        }
    }

    // A call that changed nothing still fills the reply but spares the views a rebuild.
    if (wasChanged)
        changed (ClipChange::Rebuild::yes);

    return {};
}
}
