// Consolidate (glue a run of audio clips into one rendered clip) and crop (cut clips back
// to a range), from the time selection, a clip's menu or a command.
#include "daw/timeline/ArrangeView.h"

#include "daw/export/DawMissingMedia.h"
#include "daw/session/DawConsolidate.h"
#include "daw/core/SelectionEdits.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace arrange_consolidate_detail
{
    // Slack in seconds for overlap tests, so a clip that only touches a range through rounding
    // does not count as inside it.
    constexpr double edge = 0.001;

    double startOf (const te::Clip& c)  { return c.getPosition().getStart().inSeconds(); }
    double endOf (const te::Clip& c)    { return c.getPosition().getEnd().inSeconds(); }

    /** What holds the render door while the view's consolidate of `target` renders. */
    std::function<std::shared_ptr<void>()> renderHoldFor (const ArrangeView& view, const juce::String& target)
    {
        // The view is captured by reference and must outlive the returned function, while the name
        // is copied. Without a holdRenderDoor callback the hold is a null pointer.
        return [&view, target]() -> std::shared_ptr<void>
        {
            return view.holdRenderDoor ? view.holdRenderDoor (target) : std::shared_ptr<void>();
        };
    }
}

juce::File ArrangeView::glueFolder (const juce::File& editFolder)
{
    return dawsession::glueFolderOf (editFolder);
}

// An empty string means consolidating may go ahead. When renderRefusal is set its answer is final,
// even an empty one, and the recording and rendering checks below are not consulted.
juce::String ArrangeView::consolidateRefusal() const
{
    if (renderRefusal)
        return renderRefusal();

    if (edit.getTransport().isRecording())
        return "stop recording first - this would throw away the take in progress";

    if (edit.isRendering())
        return juce::String::fromUTF8 ("another render is using this project \xe2\x80\x94 try again when it has finished");

    return {};
}

// Returns the rendered clip, or null with the reason, if there is one, in consolidateError. It
// does not ask consolidateRefusal itself; consolidateAt does that before calling.
te::Clip* ArrangeView::glue (te::AudioTrack& track, const juce::Array<te::Clip*>& clips)
{
    const auto editFile = edit.getEditFile();
    const auto folder = glueFolder (editFile == juce::File() ? juce::File() : editFile.getParentDirectory());
    // Cleared for each attempt, so a failure without a message is not reported with the text of an
    // earlier one.
    consolidateError.clear();
    const auto hold = arrange_consolidate_detail::renderHoldFor (*this, track.getName());
    return dawsession::consolidateClips (edit, track, clips, folder, false, hold, &consolidateError);
}

// ownStep tells whether this call opens its own step; consolidateSelection passes false because it
// has already opened one for all its tracks. A refusal returns false with consolidateError empty,
// so its wording has to be fetched from consolidateRefusal.
bool ArrangeView::consolidateTrackRange (te::AudioTrack& track, double a, double b, bool ownStep)
{
    consolidateError.clear();

    if (consolidateRefusal().isNotEmpty())
        return false;

    const auto hold = arrange_consolidate_detail::renderHoldFor (*this, track.getName());
    return clipOps().consolidateTrackRange (track, a, b, ownStep, hold, consolidateError);
}

void ArrangeView::consolidateSelection()
{
    if (timeSelection.isLive())
    {
        openStep ("consolidate selection");
        // The selection's lanes can come in either order, so first 4 and last 2 still cover lanes
        // 2 to 4. The lower end is clamped to 0 here and the upper end by the loop condition.
        const int first = std::max (std::min (timeSelection.firstLane, timeSelection.lastLane), 0);
        const int last = std::max (timeSelection.firstLane, timeSelection.lastLane);
        // The tracks are gathered before any is rendered, so the second loop does not depend on
        // laneTracks staying unchanged while clips are replaced.
        juce::Array<te::AudioTrack*> tracks;

        for (int lane = first; lane <= last && lane < laneTracks.size(); ++lane)
            tracks.add (laneTracks[lane]);

        for (auto* track : tracks)
            if (track != nullptr)
                consolidateTrackRange (*track, timeSelection.start, timeSelection.end, false);

        timeSelection.active = false;
        dropSelectedBox();
        rebuildClips();

        if (onLanesChanged)
            onLanesChanged();

        return;
    }

    if (selectedBox != nullptr && selectedBox->clip != nullptr)
        consolidateAt (selectedBox->lane, selectedBox->clip);
}

// Picks the clips one consolidate works on: those the time selection overlaps on this lane,
// otherwise just the given clip. An empty result means the clip is no longer on that lane; the
// test compares pointers and does not look inside the clip.
juce::Array<te::Clip*> ArrangeView::consolidateTargets (int lane, te::Clip* clip) const
{
    using namespace arrange_consolidate_detail;

    if (! juce::isPositiveAndBelow (lane, laneTracks.size()) || clip == nullptr || laneTracks[lane] == nullptr
        || ! laneTracks[lane]->getClips().contains (clip))
        return {};

    const auto& sel = timeSelection;

    // A selection of 10 ms or less is treated as none. The lane must lie within the selection,
    // whichever way round its lanes are.
    if (sel.active && sel.end - sel.start > 0.01 && lane >= std::min (sel.firstLane, sel.lastLane)
        && lane <= std::max (sel.firstLane, sel.lastLane))
    {
        juce::Array<te::Clip*> overlapped;

        // With a selection from 2.0 to 4.0 a clip has to end after 2.001 and start before 3.999,
        // so neighbours that end at 2.0 or start at 4.0 stay out.
        for (auto* c : laneTracks[lane]->getClips())
            if (endOf (*c) > sel.start + edge && startOf (*c) < sel.end - edge)
                overlapped.add (c);

        if (! overlapped.isEmpty())
            return overlapped;
    }

    return { clip };
}

// Every check comes before openStep, so a consolidate that is turned down leaves no step behind
// and says why.
void ArrangeView::consolidateAt (int lane, te::Clip* clip)
{
    if (auto refusal = consolidateRefusal(); refusal.isNotEmpty())
    {
        say (refusal);
        return;
    }

    const auto targets = consolidateTargets (lane, clip);

    if (targets.isEmpty())
    {
        say (juce::String::fromUTF8 ("nothing to consolidate \xe2\x80\x94 the track changed while the menu was open"));
        return;
    }

    // The targets share one lane, so the first one's track serves for all of them.
    auto* track = dynamic_cast<te::AudioTrack*> (targets.getFirst()->getTrack());

    if (track == nullptr)
    {
        say (juce::String::fromUTF8 ("can't consolidate \xe2\x80\x94 no audio track for that clip"));
        return;
    }

    if (auto missing = dawsession::missingArrangementAudio (edit, track, &targets); ! missing.isEmpty())
    {
        say ("can't consolidate: " + dawsession::missingAudioRefusal (missing));
        return;
    }

    openStep ("consolidate clips");

    if (auto* glued = glue (*track, targets))
    {
        rebuildClips();
        // Selected after the rebuild, since the new clip has no box in the view until then.
        reselect (glued);

        if (onLanesChanged)
            onLanesChanged();

        // Only the number of targets is used here; the clips it lists have been glued and should
        // not be read any more.
        say ("consolidated " + juce::String (targets.size()) + (targets.size() == 1 ? " clip" : " clips"));
        return;
    }

    say (consolidateError.isNotEmpty()
             ? "consolidate failed: " + consolidateError
             : juce::String::fromUTF8 ("consolidate failed \xe2\x80\x94 the render didn't produce audio"));
}

//==============================================================================
bool ArrangeView::cropTrackRange (te::AudioTrack& track, double a, double b)
{
    return dawcore::ClipOps::cropTrackRange (track, a, b);
}

void ArrangeView::cropToSelection()
{
    if (! timeSelection.isLive())
        return;

    openStep ("crop clips");
    dawcore::selectionedits::cropOver (timeSelection, laneTracks);
    // The range is switched off only after cropOver has read it.
    timeSelection.active = false;
    rebuildClips();

    if (onLanesChanged)
        onLanesChanged();
}
