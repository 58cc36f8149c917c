// The bare edits inside the selected audio clips on the session's own arrangement selection:
// fades over the time selection, reverse, loop, crop and consolidate, as the arrangement view
// runs them on its lanes where one shows the session.
#include "daw/core/SelectionEdits.h"

#include "daw/core/ClipClipboard.h"
#include "daw/core/RenderMark.h"
#include "daw/core/Session.h"
#include "daw/export/DawMissingMedia.h"
#include "daw/session/DawConsolidate.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"

namespace te = tracktion::engine;

namespace selection_clip_edits_detail
{
    // In seconds: the shortest fade given to a clip end that the time span sets no length for.
    constexpr double leastFade = 0.01;

    te::TimeDuration fadeLength (double seconds)   { return te::TimeDuration::fromSeconds (std::max (seconds, 0.0)); }

    /** The lanes the time selection spans, clamped to those there are. */
    juce::Array<te::AudioTrack*> spannedLanes (const dawcore::TimeSelection& time, const juce::Array<te::AudioTrack*>& lanes)
    {
        juce::Array<te::AudioTrack*> spanned;
        // The two lanes may come in either order, since a span can be drawn upwards: 3 to 1 gives
        // lanes 1, 2, 3. A negative first lane becomes 0, and the loop below stops at the end of
        // the list.
        const int first = std::max (std::min (time.firstLane, time.lastLane), 0);
        const int last = std::max (time.firstLane, time.lastLane);

        for (int lane = first; lane <= last && lane < lanes.size(); ++lane)
            if (auto* track = lanes[lane])
                spanned.add (track);

        return spanned;
    }

    juce::Array<te::AudioTrack*> lanesOf (dawcore::Session& session)
    {
        // Needs a loaded edit; the callers here check for one before they ask.
        return dawcore::ClipClipboard::Lanes::ofEdit (*session.edit(), session.host().groupFolds()).tracks;
    }

    void rebuildShown (dawcore::Session& session)
    {
        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        session.host().clipsChanged (change);
    }
}

namespace dawcore::selectionedits
{
using namespace selection_clip_edits_detail;

// An active span decides alone: when it touches no audio clip nothing changes, and the selected
// clip is not used instead. Opens no undo step of its own; fade() does that first.
void fadeOver (const TimeSelection& time, const juce::Array<te::AudioTrack*>& lanes, te::Clip* selected)
{
    if (time.active)
    {
        const auto a = time.start, b = time.end;

        for (auto* track : spannedLanes (time, lanes))
        {
            for (auto* c : track->getClips())
            {
                auto* clip = dynamic_cast<te::AudioClipBase*> (c);

                if (clip == nullptr)
                    continue;

                const auto s = clip->getPosition().getStart().inSeconds(), e = clip->getPosition().getEnd().inSeconds();

                // Both comparisons are strict, so a clip that merely touches an edge of the span
                // is left alone.
                if (! (e > a && s < b))
                    continue;

                // The fades fill what lies outside the span: a clip from 2 to 10 s under a span
                // from 4 to 7 s gets a fade in of 2 s and a fade out of 3 s.
                auto in = a - s, out = e - b;

                // The span starts at or before the clip, so it gives no length: the clip keeps its
                // own fade in, raised to the least one. With a clip from 2 s and a span from 1 s,
                // `in` is -1 and lands here.
                if (in <= 0.001)
                    in = std::max (clip->getFadeIn().inSeconds(), leastFade);

                if (out <= 0.001)
                    out = std::max (clip->getFadeOut().inSeconds(), leastFade);

                clip->setFadeIn (fadeLength (in));
                clip->setFadeOut (fadeLength (out));
            }
        }

        return;
    }

    if (auto* clip = dynamic_cast<te::AudioClipBase*> (selected))
    {
        // Without a span the selected clip's fades are only ever raised to the least length;
        // longer ones stay as they are.
        clip->setFadeIn (fadeLength (std::max (clip->getFadeIn().inSeconds(), leastFade)));
        clip->setFadeOut (fadeLength (std::max (clip->getFadeOut().inSeconds(), leastFade)));
    }
}

// False means no live span and nothing touched. The undo step is the caller's to open beforehand.
bool cropOver (const TimeSelection& time, const juce::Array<te::AudioTrack*>& lanes)
{
    if (! time.isLive())
        return false;

    for (auto* track : spannedLanes (time, lanes))
        ClipOps::cropTrackRange (*track, time.start, time.end);

    return true;
}

void fade (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& selection = session.arrangeSelection();
    // Opened before the first change, so the fades of every clip on the spanned lanes undo
    // together.
    session.turns().openUserEditStep (edit->getUndoManager(), "create fades");
    fadeOver (selection.time, lanesOf (session), selection.clips.first (*edit));
    rebuildShown (session);
}

bool reverse (Session& session)
{
    auto ops = clipOps (session);
    // `ops` is empty exactly when there is no edit, so testing it first is what allows the edit to
    // be dereferenced. A selected clip that isn't audio turns into null and the answer is false.
    auto* clip = ops ? dynamic_cast<te::AudioClipBase*> (session.arrangeSelection().clips.first (*session.edit())) : nullptr;

    if (clip == nullptr)
        return false;

    ops->flipClip (*clip);
    return true;
}

juce::String loop (Session& session, bool& found)
{
    auto ops = clipOps (session);
    auto* clip = ops ? session.arrangeSelection().clips.first (*session.edit()) : nullptr;
    // `found` tells "no clip selected" apart from an empty answer of loopClip, as both come back
    // as empty text.
    found = clip != nullptr;
    return found ? ops->loopClip (clip, std::nullopt) : juce::String();
}

bool crop (Session& session)
{
    auto* edit = session.edit();
    auto& selection = session.arrangeSelection();

    if (edit == nullptr || ! selection.time.isLive())
        return false;

    session.turns().openUserEditStep (edit->getUndoManager(), "crop clips");
    cropOver (selection.time, lanesOf (session));
    // `selection` refers to the session's own state, so the span is ended only after cropOver has
    // read it, and before the host is told that the selection changed.
    selection.time.active = false;
    session.host().arrangeSelectionChanged();
    rebuildShown (session);
    return true;
}

// True means the command was dealt with, which includes refusals shown in the status. False is
// left for having nothing to work on: no edit, or neither a live span nor a selected audio clip.
bool consolidate (Session& session)
{
    auto ops = clipOps (session);

    if (! ops)
        return false;

    auto& edit = *session.edit();
    auto& host = session.host();
    auto& selection = session.arrangeSelection();
    // Works in two stages: the outer call binds a track's name, and the function it returns takes
    // the render hold when it is called. The name is captured by value because it must outlast the
    // outer call; session and host are held by reference.
    const auto holdFor = [&session, &host] (const juce::String& name)
    {
        return [&session, &host, name]() -> std::shared_ptr<void>
        {
            return rendermark::hold (session, host, name, "a consolidate", "Consolidating ");
        };
    };

    if (selection.time.isLive())
    {
        // One step is opened ahead of the loop, so the work on all the spanned lanes falls under a
        // single undo.
        session.turns().openUserEditStep (edit.getUndoManager(), "consolidate selection");
        juce::String error;

        for (auto* track : spannedLanes (selection.time, lanesOf (session)))
            ops->consolidateTrackRange (*track, selection.time.start, selection.time.end, false, holdFor (track->getName()), error);

        selection.time.active = false;
        selection.clips.select (nullptr);
        host.arrangeSelectionChanged();
        rebuildShown (session);
        return true;
    }

    // Without a live span only the first selected clip is consolidated, which is why the status
    // below speaks of 1 clip.
    auto* clip = dynamic_cast<te::AudioClipBase*> (selection.clips.first (edit));

    if (clip == nullptr)
        return false;

    auto* track = dynamic_cast<te::AudioTrack*> (clip->getTrack());

    if (track == nullptr)
    {
        host.statusNow (juce::String::fromUTF8 ("can't consolidate \xe2\x80\x94 no audio track for that clip"));
        return true;
    }

    const juce::Array<te::Clip*> targets { clip };

    // Checked before the undo step opens, so a refusal over missing audio leaves no empty step
    // behind.
    if (auto missing = dawsession::missingArrangementAudio (edit, track, &targets); ! missing.isEmpty())
    {
        host.statusNow ("can't consolidate: " + dawsession::missingAudioRefusal (missing));
        return true;
    }

    const auto editFile = edit.getEditFile();
    // An edit without a file has no parent folder to offer, so an empty file is passed on and
    // glueFolderOf picks from that.
    const auto folder = dawsession::glueFolderOf (editFile == juce::File() ? juce::File() : editFile.getParentDirectory());
    juce::String error;
    session.turns().openUserEditStep (edit.getUndoManager(), "consolidate clips");

    if (auto* glued = dawsession::consolidateClips (edit, *track, targets, folder, false, holdFor (track->getName()), &error))
    {
        // The selection moves to the new clip before the rebuild, so the host redraws with the
        // result selected.
        selection.clips.select (glued);
        rebuildShown (session);
        host.statusNow ("consolidated 1 clip");
        return true;
    }

    // The reason that consolidateClips gave is shown when there is one; the general text stands in
    // when it left `error` empty.
    host.statusNow (error.isNotEmpty() ? "consolidate failed: " + error
                                       : juce::String::fromUTF8 ("consolidate failed \xe2\x80\x94 the render didn't produce audio"));
    return true;
}
}
