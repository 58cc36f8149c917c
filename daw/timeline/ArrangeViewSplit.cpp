// Splitting the selected clips at the playhead (the cut itself is dawcore::ClipOps::splitClip).
// No cut leaves a piece shorter than the minimum piece.
#include "daw/timeline/ArrangeView.h"
#include "daw/core/SelectionEdits.h"

#include "daw/session/DawClipOrder.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace arrange_split_detail
{
    /** A cut of [s, e] at t leaves at least the minimum piece on both sides. */
    bool cutAllowed (const te::Edit& edit, const te::Clip& clip, double t)
    {
        // Both ends are read in seconds on the edit's timeline, the same scale as t, so the
        // differences below are the lengths of the two pieces.
        const double s = clip.getPosition().getStart().inSeconds(), e = clip.getPosition().getEnd().inSeconds();
        const double piece = dawsession::minimumPieceSeconds (edit, t);
        // Both tests include equality. With a minimum of 0.1 s and a clip from 2 s to 4 s, a cut
        // at 2.1 s may pass but one at 2.05 s is refused. A t before the start or after the end
        // makes one side negative and is refused too.
        return t - s >= piece && e - t >= piece;
    }
}

double ArrangeView::playheadSeconds() const
{
    auto& transport = edit.getTransport();

    if (capturePreviewBeats.has_value())
    {
        // The offset is in beats, so it is added on the beat scale and converted back. At a steady
        // 120 BPM, 10 s is beat 20, and an offset of 4 gives beat 24, or 12 s.
        const auto& tempo = edit.tempoSequence;
        const double beats = tempo.toBeats (transport.getPosition()).inBeats() + *capturePreviewBeats;
        return tempo.toTime (te::BeatPosition::fromBeats (beats)).inSeconds();
    }

    // Reached when there is no preview offset, which takes precedence over a frozen position.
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

void ArrangeView::splitSelectedAtPlayhead()
{
    // Read once, so the cut and the spoken message use the same time even if the transport is
    // running.
    const double t = playheadSeconds();

    if (selectedTracks.size() >= 2)
    {
        // An empty result falls through to the single-clip cases below instead of ending the
        // command.
        if (const auto cut = dawcore::selectionedits::splitOver (edit, laneTracks, selectedGroupLanes(), selectedLane, t,
                                                                 [this] { openStep ("split clips"); }))
        {
            rebuildClips();
            reselect (cut->select);
            say ("split " + juce::String (cut->count) + " clips at " + juce::String (t, 2) + "s");
            return;
        }
    }

    if (selectedBox != nullptr && playheadInside (selectedBox))
    {
        clipOps().splitClip (selectedBox->clip, t, true);
        return;
    }

    // A negative lane means no MIDI or step clip is selected, and the command then ends without a
    // message.
    if (const int lane = laneOfMidiOrStep (selectedNoteClip); lane >= 0)
    {
        if (playheadInsideClip (selectedNoteClip))
            clipOps().splitClip (selectedNoteClip, t, true);
        else
            say (juce::String::fromUTF8 ("can't split \xe2\x80\x94 put the playhead inside the clip first"));
    }
}
