// Consolidate (glue a run of audio clips into one rendered clip) and crop (cut clips back
// to a range), from the time selection, a clip's menu or a command.
#include "daw/timeline/ArrangeView.h"

#include "daw/export/DawMissingMedia.h"
#include "daw/session/DawConsolidate.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace arrange_consolidate_detail
{
    constexpr double edge = 0.001;

    double startOf (const te::Clip& c)  { return c.getPosition().getStart().inSeconds(); }
    double endOf (const te::Clip& c)    { return c.getPosition().getEnd().inSeconds(); }

    juce::Array<te::Clip*> audioClipsOf (te::AudioTrack& track)
    {
        juce::Array<te::Clip*> clips;

        for (auto* c : track.getClips())
            if (dynamic_cast<te::AudioClipBase*> (c) != nullptr)
                clips.add (c);

        return clips;
    }
}

juce::File ArrangeView::glueFolder (const juce::File& editFolder)
{
    return dawsession::glueFolderOf (editFolder);
}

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

te::Clip* ArrangeView::glue (te::AudioTrack& track, const juce::Array<te::Clip*>& clips)
{
    const auto editFile = edit.getEditFile();
    const auto folder = glueFolder (editFile == juce::File() ? juce::File() : editFile.getParentDirectory());
    consolidateError.clear();

    const auto target = track.getName();
    auto hold = [this, target]() -> std::shared_ptr<void>
    {
        return holdRenderDoor ? holdRenderDoor (target) : std::shared_ptr<void>();
    };

    return dawsession::consolidateClips (edit, track, clips, folder, false, hold, &consolidateError);
}

bool ArrangeView::consolidateTrackRange (te::AudioTrack& track, double a, double b, bool ownStep)
{
    using namespace arrange_consolidate_detail;
    consolidateError.clear();

    if (consolidateRefusal().isNotEmpty())
        return false;

    const bool wholeTrack = a >= b;
    juce::Array<te::Clip*> candidates;

    for (auto* c : audioClipsOf (track))
        if (wholeTrack || (startOf (*c) < b - edge && endOf (*c) > a + edge))
            candidates.add (c);

    if (candidates.isEmpty())
        return false;

    if (auto missing = dawsession::missingArrangementAudio (edit, &track, &candidates); ! missing.isEmpty())
    {
        consolidateError = dawsession::missingAudioRefusal (missing);
        return false;
    }

    if (ownStep)
        openStep ("consolidate");

    if (! wholeTrack)
    {
        for (double cut : { a, b })
        {
            for (auto* c : audioClipsOf (track))
            {
                if (startOf (*c) < cut - edge && endOf (*c) > cut + edge)
                {
                    clipOps().splitClip (c, cut, false);
                    break;
                }
            }
        }
    }

    juce::Array<te::Clip*> inside;

    for (auto* c : audioClipsOf (track))
        if (wholeTrack || (startOf (*c) >= a - edge && endOf (*c) <= b + edge))
            inside.add (c);

    if (inside.isEmpty())
        return false;

    auto* glued = glue (track, inside);
    rebuildClips();
    return glued != nullptr;
}

void ArrangeView::consolidateSelection()
{
    if (timeSelection.isLive())
    {
        openStep ("consolidate selection");
        const int first = std::max (std::min (timeSelection.firstLane, timeSelection.lastLane), 0);
        const int last = std::max (timeSelection.firstLane, timeSelection.lastLane);
        juce::Array<te::AudioTrack*> tracks;

        for (int lane = first; lane <= last && lane < laneTracks.size(); ++lane)
            tracks.add (laneTracks[lane]);

        for (auto* track : tracks)
            if (track != nullptr)
                consolidateTrackRange (*track, timeSelection.start, timeSelection.end, false);

        timeSelection.active = false;
        selectedBox = nullptr;
        rebuildClips();

        if (onLanesChanged)
            onLanesChanged();

        return;
    }

    if (selectedBox != nullptr && selectedBox->clip != nullptr)
        consolidateAt (selectedBox->lane, selectedBox->clip);
}

juce::Array<te::Clip*> ArrangeView::consolidateTargets (int lane, te::Clip* clip) const
{
    using namespace arrange_consolidate_detail;

    if (! juce::isPositiveAndBelow (lane, laneTracks.size()) || clip == nullptr || laneTracks[lane] == nullptr
        || ! laneTracks[lane]->getClips().contains (clip))
        return {};

    const auto& sel = timeSelection;

    if (sel.active && sel.end - sel.start > 0.01 && lane >= std::min (sel.firstLane, sel.lastLane)
        && lane <= std::max (sel.firstLane, sel.lastLane))
    {
        juce::Array<te::Clip*> overlapped;

        for (auto* c : laneTracks[lane]->getClips())
            if (endOf (*c) > sel.start + edge && startOf (*c) < sel.end - edge)
                overlapped.add (c);

        if (! overlapped.isEmpty())
            return overlapped;
    }

    return { clip };
}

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
        reselect (glued);

        if (onLanesChanged)
            onLanesChanged();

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
    using namespace arrange_consolidate_detail;

    if (b - a <= edge)
        return false;

    bool cropped = false;
    const juce::Array<te::Clip*> clips (track.getClips());

    for (auto* c : clips)
    {
        if (endOf (*c) <= a + edge || startOf (*c) >= b - edge)
            continue;

        if (startOf (*c) < a - edge)
        {
            c->setStart (te::TimePosition::fromSeconds (a), true, false);
            cropped = true;
        }

        if (endOf (*c) > b + edge)
        {
            c->setEnd (te::TimePosition::fromSeconds (b), true);
            cropped = true;
        }
    }

    return cropped;
}

void ArrangeView::cropToSelection()
{
    if (! timeSelection.isLive())
        return;

    openStep ("crop clips");
    const int first = std::max (std::min (timeSelection.firstLane, timeSelection.lastLane), 0);
    const int last = std::max (timeSelection.firstLane, timeSelection.lastLane);

    for (int lane = first; lane <= last && lane < laneTracks.size(); ++lane)
        if (auto* track = laneTracks[lane])
            cropTrackRange (*track, timeSelection.start, timeSelection.end);

    timeSelection.active = false;
    rebuildClips();

    if (onLanesChanged)
        onLanesChanged();
}
