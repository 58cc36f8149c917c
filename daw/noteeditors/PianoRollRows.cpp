// The piano roll's named rows: the drum pads of the track's drum rack, and the folded pitches in use.
#include "daw/noteeditors/PianoRollView.h"

#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SnapshotPads.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>
#include <set>

namespace te = tracktion::engine;

namespace pianoroll_rows_detail
{
    // Joins pitch and name in row order, so renaming, moving or removing a pad changes the text.
    // Two pads give "38:Snare;36:Kick;".
    juce::String signatureOf (const std::vector<PianoRollView::DrumRow>& rows)
    {
        juce::String s;

        for (auto& row : rows)
            s << row.pitch << ":" << row.name << ";";

        return s;
    }
}

// Returns false before touching drumRows when there is no track or no pad, so a failed read leaves
// the old rows standing.
bool PianoRollView::readDrumRows()
{
    auto* track = clip.getAudioTrack();

    if (track == nullptr)
        return false;

    const auto pads = dawsession::drumPads (*track);

    if (pads.isEmpty())
        return false;

    drumRows.clear();

    for (auto& pad : pads)
        drumRows.push_back ({ tracktion::engine::checked::toInt (pad.getProperty ("note", 0)), pad.getProperty ("name", {}).toString() });

    // Row 0 is drawn at the top, so the highest pitch comes first; the stable sort keeps pads that
    // share a note in pad order.
    std::stable_sort (drumRows.begin(), drumRows.end(), [] (const DrumRow& a, const DrumRow& b) { return a.pitch > b.pitch; });
    return true;
}

// The descending set gives one row per pitch, highest first: notes 60, 64, 60 become rows 64 and
// 60. A clip without notes leaves foldRows empty, which the callers take as fold off.
void PianoRollView::rebuildFoldRows()
{
    foldRows.clear();
    std::set<int, std::greater<int>> pitches;

    for (auto* note : clip.getSequence().getNotes())
        pitches.insert (note->getNoteNumber());

    for (int pitch : pitches)
        foldRows.emplace_back (pitch, juce::MidiMessage::getMidiNoteName (pitch, true, true, 3));
}

void PianoRollView::refreshDrumRowsIfChanged()
{
    if (drumRows.empty())
    {
        // Without drum rows the pads are looked for on every fifteenth tick only, twice a second
        // at 30 Hz.
        if (++drumPollTicks % 15 != 0 || ! readDrumRows())
            return;

        foldOn = false;

        if (foldChip.on)
        {
            foldChip.on = false;
            foldChip.repaint();
        }

        foldChip.setVisible (false);
        scaleChip.setVisible (false);
        namesButton.setVisible (false);
        ++relayoutCount;
        resized();
        repaint();
        return;
    }

    // Taken now because readDrumRows() overwrites the rows it is compared with.
    const auto before = pianoroll_rows_detail::signatureOf (drumRows);
    auto kept = drumRows;

    if (readDrumRows())
    {
        drumMissTicks = 0;

        if (pianoroll_rows_detail::signatureOf (drumRows) != before)
        {
            ++relayoutCount;
            resized();
            repaint();
        }

        return;
    }

    drumRows = std::move (kept);
    auto* track = clip.getAudioTrack();
    const bool rackKind = track != nullptr
                          && (dawsession::trackInstrumentType (*track) == "drum_rack"
                              || dynamic_cast<te::SamplerPlugin*> (dawsession::trackInstrument (*track)) != nullptr);

    // A track without a rack or sampler leaves drum mode at once. With one, it takes twenty misses
    // in a row, about two thirds of a second, and a good read restarts the count.
    if (! rackKind || ++drumMissTicks >= 20)
    {
        drumMissTicks = 0;
        leaveDrumMode();
    }
}

void PianoRollView::leaveDrumMode()
{
    drumRows.clear();
    drumPollTicks = 0;
    foldChip.setVisible (true);
    namesButton.setVisible (true);
    scaleChip.setVisible (keyIsSet());

    const auto& notes = clip.getSequence().getNotes();
    int lo = 127, hi = 0;

    for (auto* n : notes)
    {
        lo = std::min (lo, n->getNoteNumber());
        hi = std::max (hi, n->getNoteNumber());
    }

    // Notes from 48 to 72 centre on 60 and put 72 at the top; capping the centre at 115 keeps
    // topPitch within 127.
    centrePitch = notes.isEmpty() ? 60 : (lo + hi) / 2;
    topPitch = std::min (centrePitch, 115) + 12;
    topPitchFrac = 0.0;
    ++relayoutCount;
    resized();
    repaint();
}

void PianoRollView::refreshFoldRowsIfChanged()
{
    if (! foldOn || ! drumRows.empty())
        return;

    if (++foldPollTicks % 15 != 0)
        return;

    const auto kept = foldRows;
    rebuildFoldRows();

    // Sizes are compared first because std::equal reads as many items from foldRows as kept holds.
    // Names follow from the pitches, so pitches are enough.
    const bool same = kept.size() == foldRows.size()
                      && std::equal (kept.begin(), kept.end(), foldRows.begin(),
                                     [] (auto& a, auto& b) { return a.first == b.first; });

    if (same)
        return;

    if (foldRows.empty())
    {
        foldOn = false;

        if (foldChip.on)
        {
            foldChip.on = false;
            foldChip.repaint();
        }
    }

    // With 20 rows and 8 visible the scroll stops at 12, so removed rows cannot leave the view
    // scrolled past the end.
    rowScroll = rowsMode() ? std::max (0, std::min (rowScroll, std::max (rowCount() - foldRowsVisible(), 0))) : 0;
    ++relayoutCount;
    resized();
    repaint();
}
