// Splitting clips: at a time named by a command, at the playhead for the selection, or
// directly for other edits. No cut leaves a piece shorter than the minimum piece.
#include "daw/timeline/ArrangeView.h"

#include "daw/session/DawClipOrder.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/playback/TransportControl.h"

#include <cstdio>

namespace te = tracktion::engine;

namespace arrange_split_detail
{
    /** A cut of [s, e] at t leaves at least the minimum piece on both sides. */
    bool cutAllowed (const te::Edit& edit, const te::Clip& clip, double t)
    {
        const double s = clip.getPosition().getStart().inSeconds(), e = clip.getPosition().getEnd().inSeconds();
        const double piece = dawsession::minimumPieceSeconds (edit, t);
        return t - s >= piece && e - t >= piece;
    }

    /** The shortest general form with six significant digits ("50", "62.5"). */
    juce::String general (double value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%g", value);
        return text;
    }
}

double ArrangeView::playheadSeconds() const
{
    auto& transport = edit.getTransport();

    if (capturePreviewBeats.has_value())
    {
        const auto& tempo = edit.tempoSequence;
        const double beats = tempo.toBeats (transport.getPosition()).inBeats() + *capturePreviewBeats;
        return tempo.toTime (te::BeatPosition::fromBeats (beats)).inSeconds();
    }

    if (frozenPlayhead.has_value())
        return *frozenPlayhead;

    return transport.getPosition().inSeconds();
}

bool ArrangeView::playheadInsideClip (te::Clip* clip) const
{
    return clip != nullptr && arrange_split_detail::cutAllowed (edit, *clip, playheadSeconds());
}

bool ArrangeView::playheadInside (const ClipBox* box) const
{
    return box != nullptr && playheadInsideClip (box->clip);
}

juce::String ArrangeView::splitClipAt (int lane, te::Clip* clip, double t, bool recordUndo)
{
    te::ClipTrack* track = nullptr;

    if (lane >= 0 && lane < laneTracks.size())
        track = laneTracks[lane];
    else if (clip != nullptr)
        track = dynamic_cast<te::AudioTrack*> (clip->getClipTrack());

    if (clip == nullptr || track == nullptr)
        return "that clip is no longer on this track";

    const double s = clip->getPosition().getStart().inSeconds(), e = clip->getPosition().getEnd().inSeconds();
    juce::String reason;

    if (t <= s || t >= e)
    {
        reason = "the split point is outside that clip (it runs " + juce::String (s, 3) + "s to " + juce::String (e, 3) + "s)";
    }
    else
    {
        const double piece = dawsession::minimumPieceSeconds (edit, t);

        if (t - s < piece || e - t < piece)
            reason = "that split would leave a piece of " + juce::String (std::min (t - s, e - t) * 1000.0, 1)
                   + " ms - too short to hear or grab; cut at least " + arrange_split_detail::general (piece * 1000.0)
                   + " ms from either edge";
    }

    if (reason.isNotEmpty())
    {
        say (juce::String::fromUTF8 ("couldn't split \xe2\x80\x94 ") + reason);
        return reason;
    }

    if (recordUndo)
        openStep ("split clip");

    te::Clip::Ptr held (clip);
    te::Clip* right = nullptr;

    if (arrange_split_detail::cutAllowed (track->edit, *clip, t))
        right = track->splitClip (*clip, te::TimePosition::fromSeconds (t));

    rebuildClips();

    if (right == nullptr)
    {
        say ("couldn't split there");
        return "the engine refused that split";
    }

    reselect (clip);
    say ("split at " + juce::String (t, 2) + "s");
    return {};
}

juce::String ArrangeView::agentSplitClip (const juce::String& trackText, int index, double t)
{
    auto* clip = clipAt (trackText, index);

    if (clip == nullptr)
        return "no clip " + juce::String (index) + " on " + trackText;

    return splitClipAt (laneIndexOf (trackText), clip, t, true);
}

void ArrangeView::splitSelectedAtPlayhead()
{
    const double t = playheadSeconds();

    if (selectedTracks.size() >= 2)
    {
        std::vector<std::pair<te::ClipTrack*, te::Clip::Ptr>> collected;
        std::vector<int> lanesOf;

        for (int lane = 0; lane < laneTracks.size(); ++lane)
        {
            if (! selectedTracks.contains (laneNames[lane]) || laneTracks[lane] == nullptr)
                continue;

            for (auto* clip : laneTracks[lane]->getClips())
            {
                if (arrange_split_detail::cutAllowed (edit, *clip, t))
                {
                    collected.emplace_back (laneTracks[lane], clip);
                    lanesOf.push_back (lane);
                }
            }
        }

        if (! collected.empty())
        {
            openStep ("split clips");
            int count = 0;
            te::Clip* onFocusedLane = nullptr;

            for (size_t i = 0; i < collected.size(); ++i)
            {
                auto& [track, clip] = collected[i];

                if (! arrange_split_detail::cutAllowed (track->edit, *clip, t))
                    continue;

                if (track->splitClip (*clip, te::TimePosition::fromSeconds (t)) != nullptr)
                {
                    ++count;

                    if (lanesOf[i] == selectedLane)
                        onFocusedLane = clip.get();
                }
            }

            rebuildClips();
            reselect (onFocusedLane != nullptr ? onFocusedLane : collected.front().second.get());
            say ("split " + juce::String (count) + " clips at " + juce::String (t, 2) + "s");
            return;
        }
    }

    if (selectedBox != nullptr && playheadInside (selectedBox))
    {
        splitClipAt (selectedBox->lane, selectedBox->clip, t, true);
        return;
    }

    if (const int lane = laneOfMidiOrStep (selectedNoteClip); lane >= 0)
    {
        if (playheadInsideClip (selectedNoteClip))
            splitClipAt (lane, selectedNoteClip, t, true);
        else
            say (juce::String::fromUTF8 ("can't split \xe2\x80\x94 put the playhead inside the clip first"));
    }
}
