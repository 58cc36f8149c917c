// The piano roll's construction, its controls, the three beat spaces and the layout.
#include "daw/noteeditors/PianoRollView.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/Scale.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace pianoroll_view_detail
{
    constexpr int keyW = 64, gridTop = 62;

    /** (lowest + highest) / 2 of the clip's pitches, or 60 without notes. */
    int centreOf (const te::MidiClip& clip)
    {
        const auto& notes = clip.getSequence().getNotes();

        if (notes.isEmpty())
            return 60;

        int lo = 127, hi = 0;

        for (auto* n : notes)
        {
            lo = std::min (lo, n->getNoteNumber());
            hi = std::max (hi, n->getNoteNumber());
        }

        return (lo + hi) / 2;
    }

    /** Modulo made non-negative. */
    double wrap (double v, double m)
    {
        // std::fmod keeps the sign of v, so wrap (-1, 4) first gives -1 and then becomes 3. m must
        // not be zero; the callers pass at least 0.25.
        auto r = std::fmod (v, m);
        return r < 0.0 ? r + m : r;
    }
}

// Lengths are in quarter notes; a 1/4T is 2/3 because three of them fill a half note. The order
// matters: gridDivBeats() treats row 0 as the bar, and menu ids are the row plus one.
const std::array<PianoRollView::GridDiv, 9> PianoRollView::gridDivs { {
    { "1 bar", 4.0 }, { "1/2", 2.0 }, { "1/4", 1.0 }, { "1/8", 0.5 }, { "1/16", 0.25 }, { "1/32", 0.125 },
    { "1/4T", 2.0 / 3.0 }, { "1/8T", 1.0 / 3.0 }, { "1/16T", 1.0 / 6.0 } } };

// One height shared by all open rolls for as long as the program runs. It is stored unclamped, and
// laneH() fits it to each view.
int& PianoRollView::laneHeightRef()
{
    static int height = 70;
    return height;
}

PianoRollView::PianoRollView (te::Edit& e, te::MidiClip& c)
    : edit (e), clip (c)
{
    using namespace pianoroll_view_detail;

    // The grid starts at a sixteenth note: 4 / 16 = 0.25 beats in 4/4, 8 / 16 = 0.5 in 6/8. It
    // must be set before gridText() names it.
    gridBeats = std::max (edit.tempoSequence.getTimeSigAt (te::TimePosition()).getDenominator(), 1) / 16.0;
    // Has to come before the chips are set up, since their visibility depends on whether there are
    // drum rows.
    readDrumRows();
    centrePitch = centreOf (clip);
    // Only a starting value: the view has no height yet, and resized() centres it properly once
    // the grid has room.
    topPitch = std::min (centrePitch, 115) + 12;
    topPitchFrac = 0.0;
    setWantsKeyboardFocus (true);

    hw::closeGlyph (closeButton, "Close\nCloses the piano roll; the clip keeps playing.");
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (closeButton);

    gridChip.setTooltip ("Grid / snap division");
    gridChip.valueStyle = true;
    gridChip.onClick = [this] { showGridMenu(); };
    gridChip.label = gridText();
    addAndMakeVisible (gridChip);

    foldChip.label = "FOLD";
    foldChip.setTooltip ("Fold: show only the pitches this clip uses");
    foldChip.onClick = [this] { foldAction(); };
    // Added hidden, unlike the grid chip, because it is shown only outside drum mode.
    addChildComponent (foldChip);
    foldChip.setVisible (drumRows.empty());

    scaleChip.label = "SCALE";
    scaleChip.on = true;
    scaleChip.setTooltip ("Scale: highlight the project key and snap notes to it");
    scaleChip.onClick = [this]
    {
        scaleOn = ! scaleOn;
        scaleChip.on = scaleOn;
        scaleChip.repaint();
        repaint();
    };
    addChildComponent (scaleChip);
    scaleChip.setVisible (drumRows.empty() && keyIsSet());

    namesButton.setClickingTogglesState (true);
    namesButton.setToggleState (true, juce::dontSendNotification);
    namesButton.setTooltip ("Note names: label every key (off = only the octave Cs, on the note ruler)");
    namesButton.onClick = [this] { noteNamesOn = namesButton.getToggleState(); repaint(); };
    addChildComponent (namesButton);
    namesButton.setVisible (drumRows.empty());

    auditionToggle.setClickingTogglesState (true);
    auditionToggle.setToggleState (true, juce::dontSendNotification);
    auditionToggle.setTooltip ("Audition: hear notes while clicking / dragging in the roll");
    auditionToggle.onClick = [this]
    {
        auditionOn = auditionToggle.getToggleState();

        // Switching audition off in the middle of a note must also stop that note.
        if (! auditionOn && auditionPitch >= 0)
        {
            endAudition();
            repaint();
        }
    };
    addAndMakeVisible (auditionToggle);

    applyColours();
    // The tick counts elsewhere assume this rate: 15 ticks are half a second and 30 are one
    // second.
    startTimerHz (30);
}

// The two buttons keep their own copy of the accent colour, so this has to run again whenever the
// palette changes.
void PianoRollView::applyColours()
{
    for (auto* button : { static_cast<juce::Button*> (&namesButton), static_cast<juce::Button*> (&auditionToggle) })
    {
        button->setColour (juce::TextButton::buttonOnColourId, PelPalette::accent);
        button->repaint();
    }

    // The chips, the key column and the notes paint from the palette as it is now.
    repaint();
}

// The timer that would send the release tail stops with the view. endAudition() first moves a
// sounding note to releasePitch, and a LateNoteOff, which outlives the roll, then carries on with
// the note-offs.
PianoRollView::~PianoRollView()
{
    stopTimer();

    if (auditionPitch >= 0)
        endAudition();

    if (releasePitch >= 0)
        if (auto* track = auditionAudioTrack())
            startLateNoteOff (*track, auditionChannel(), releasePitch, 30);
}

void PianoRollView::endAudition()
{
    if (auto* track = auditionAudioTrack())
        track->turnOffGuideNotes();

    // Copies the pitch before clearing it. Callers make sure that auditionPitch is not negative;
    // from here timerCallback() or the destructor finishes the release.
    releasePitch = auditionPitch;
    releaseTicks = 30;
    auditionPitch = -1;
}

// Prefers the remembered audition track, so the note-off follows the note even if the clip has
// changed tracks; otherwise it uses the clip's track, which may be null.
te::AudioTrack* PianoRollView::auditionAudioTrack() const
{
    if (auto* track = dynamic_cast<te::AudioTrack*> (auditionTrack.get()))
        return track;

    return clip.getAudioTrack();
}

int PianoRollView::auditionChannel() const
{
    const int channel = clip.getSequence().getMidiChannel();
    // MIDI channels run from 1 to 16, so an unset channel of 0 or less plays on channel 1.
    return channel <= 0 ? 1 : juce::jlimit (1, 16, channel);
}

bool PianoRollView::keyIsSet() const
{
    auto& pitches = edit.pitchSequence;

    // More than one pitch entry counts as a key. A single entry counts only if it differs from
    // pitch class 0 with scale 0.
    if (pitches.getNumPitches() > 1)
        return true;

    // The pitch sequence keeps pitch classes: middle C (60) is class 0.
    if (auto* first = pitches.getPitch (0))
        return first->getPitch() != 60 % 12 || (int) first->getScale() != 0;

    return false;
}

int PianoRollView::scaleRoot() const
{
    if (! keyIsSet())
        return -1;

    // The double modulo gives 0 to 11 even for a negative pitch: -1 becomes -1 + 12 = 11.
    return ((edit.pitchSequence.getPitchAt (clip.getStartBeat()).getPitch() % 12) + 12) % 12;
}

bool PianoRollView::inScale (int pitch) const
{
    const int root = scaleRoot();

    // Without a key there is nothing to exclude, so each pitch counts as in the scale.
    if (root < 0)
        return true;

    const te::Scale scale (edit.pitchSequence.getPitchAt (clip.getStartBeat()).getScale());
    return scale.containsInterval (pitch - root);
}

void PianoRollView::foldAction()
{
    foldOn = ! foldOn;

    if (foldOn)
    {
        rebuildFoldRows();

        // A clip without notes has no rows to fold to, so the switch goes straight back off.
        if (foldRows.empty())
            foldOn = false;
    }

    rowScroll = 0;

    if (foldChip.on != foldOn)
    {
        foldChip.on = foldOn;
        foldChip.repaint();
    }

    resized();
    repaint();
    // The rows have moved under a pointer that may be standing still, so no mouse event would
    // update the hover.
    refreshHoverUnderPointer();
}

//==============================================================================
bool PianoRollView::rowsMode() const
{
    // Drum rows win over fold. When this is true there is at least one row, so rowCount() is not
    // zero.
    return ! drumRows.empty() || (foldOn && ! foldRows.empty());
}

int PianoRollView::rowCount() const
{
    return ! drumRows.empty() ? (int) drumRows.size() : (int) foldRows.size();
}

// The row is not checked: it must lie from 0 to rowCount() - 1.
int PianoRollView::rowPitch (int row) const
{
    if (! drumRows.empty())
        return drumRows[(size_t) row].pitch;

    return foldRows[(size_t) row].first;
}

// A looping clip shows a single pass of its loop, any other clip its whole length on the timeline.
double PianoRollView::contentBeats() const
{
    if (clip.isLooping())
        return clip.getLoopLengthBeats().inBeats();

    return clip.getEndBeat().inBeats() - clip.getStartBeat().inBeats();
}

double PianoRollView::pixelsPerBeat() const
{
    // At hZoom 1 the content fills the width beside the keys: 864 pixels and 16 beats give 800 /
    // 16 = 50. The lower limits prevent a division by zero.
    return hZoom * std::max (getWidth() - pianoroll_view_detail::keyW, 1) / std::max (contentBeats(), 0.25);
}

// A looping roll is drawn from the loop's start, so its offset is left out here and applied in
// rollBeatToClipBeat() and playheadRollBeat() instead.
double PianoRollView::contentOffset() const
{
    return clip.isLooping() ? 0.0 : clip.getOffsetInBeats().inBeats();
}

double PianoRollView::rollToSeq (double rollBeat) const
{
    return rollBeat + clip.getLoopStartBeats().inBeats() + contentOffset();
}

double PianoRollView::noteStartRoll (const te::MidiNote& n) const
{
    // The reverse of rollToSeq(): with an offset of 2 and a loop start of 0, a note at sequence
    // beat 3 sits at roll beat 1. Notes before the window come out negative.
    return n.getStartBeat().inBeats() - (clip.getLoopStartBeats().inBeats() + contentOffset());
}

double PianoRollView::noteEndRoll (const te::MidiNote& n) const
{
    return noteStartRoll (n) + n.getLengthBeats().inBeats();
}

// A roll beat recurs in each pass of a loop, so the pass under the playhead is chosen. With L = 4,
// o = 1 and the playhead 6 beats into the clip, k = floor (7 / 4) = 1, and r = 2 gives 4 + 2 - 1 =
// 5.
double PianoRollView::rollBeatToClipBeat (double r) const
{
    if (! clip.isLooping())
        return r;

    const double L = std::max (clip.getLoopLengthBeats().inBeats(), 0.25);
    const double o = clip.getOffsetInBeats().inBeats();
    double k = 0.0;

    if (transportInsideClip())
    {
        const double playBeat = edit.tempoSequence.toBeats (edit.getTransport().getPosition()).inBeats();
        k = std::floor ((playBeat - clip.getStartBeat().inBeats() + o) / L + 1e-9);
    }

    double c = k * L + r - o;

    // The offset can push a beat of the first pass before the clip's start; its next repeat is
    // used. With L = 4 and o = 1, r = 0 gives -1 and then 3.
    while (c < -1e-9)
        c += L;

    const double length = clip.getLengthInBeats().inBeats();

    // A beat past the clip's end steps back by whole passes, but never to before the start.
    while (c > length + 1e-9 && c - L >= -1e-9)
        c -= L;

    return std::max (c, 0.0);
}

float PianoRollView::beatToX (double b) const
{
    return (float) (pianoroll_view_detail::keyW + (b - scrollBeats) * pixelsPerBeat());
}

double PianoRollView::xToBeat (float x) const
{
    const double b = scrollBeats + (x - pianoroll_view_detail::keyW) / pixelsPerBeat();
    // Clamped to the content, so a pointer outside it gives the first or last beat; only inside
    // does this exactly reverse beatToX().
    return std::min (std::max (b, 0.0), std::max (contentBeats(), 0.25));
}

double PianoRollView::rowHF() const
{
    // Integer division keeps these rows at whole pixels: 10 rows in 300 pixels are 30 high. 40
    // rows would get 7, are raised to 12, and have to scroll.
    if (rowsMode())
        return (double) juce::jlimit (12, 44, gridArea().getHeight() / std::max (rowCount(), 1));

    return juce::jlimit (5.0, 72.0, 12.0 * vZoom);
}

int PianoRollView::rowHInt() const
{
    return std::max (1, (int) std::lround (rowHF()));
}

// A pitch without a row in rows mode gets a position far above the view. On the keyboard, topPitch
// 72 with 12-pixel rows puts pitch 60 at 62 + 12 * 12 = 206.
float PianoRollView::pitchTopY (int p) const
{
    using namespace pianoroll_view_detail;

    if (rowsMode())
    {
        for (int i = 0; i < rowCount(); ++i)
            if (rowPitch (i) == p)
                return (float) (gridTop + (i - rowScroll) * (int) rowHF());

        return -10000.0f;
    }

    return (float) (gridTop + (topPitch - topPitchFrac - p) * rowHF());
}

int PianoRollView::lowestVisiblePitch() const
{
    return juce::jlimit (0, 127, (int) std::ceil (topPitch - topPitchFrac - gridArea().getHeight() / rowHF()));
}

bool PianoRollView::pitchVisible (int p) const
{
    // In rows mode this says that the pitch has a row, even one scrolled out of view;
    // syncSpokenZones() drops those by their bounds.
    if (rowsMode())
    {
        for (int i = 0; i < rowCount(); ++i)
            if (rowPitch (i) == p)
                return true;

        return false;
    }

    return lowestVisiblePitch() <= p && p <= topPitch;
}

int PianoRollView::foldRowsVisible() const
{
    return std::max (gridArea().getHeight() / rowHInt(), 1);
}

int PianoRollView::foldRowAtY (float y) const
{
    // Rounding down gives a negative row above the grid, where a plain cast could give row 0. The
    // result can also pass the last row, so callers must check both ends.
    return rowScroll + (int) std::floor ((y - pianoroll_view_detail::gridTop) / (float) rowHInt());
}

int PianoRollView::keyColumnPitchAtY (float y) const
{
    using namespace pianoroll_view_detail;

    // The rulers above the grid and the lane below it have no pitch.
    if (y < gridTop || y >= getHeight() - laneH() + 2)
        return -1;

    if (rowsMode())
    {
        const int r = foldRowAtY (y);
        return r < 0 || r >= rowCount() ? -1 : rowPitch (r);
    }

    if (y >= pitchTopY (0) + rowHF())
        return -1;

    // With topPitch 72, a fraction of 0.5 and 12-pixel rows, y = 74 gives floor (0.5 + 1) = 1 and
    // so pitch 71, whose row spans 68 to 80.
    return juce::jlimit (0, 127, topPitch - (int) std::floor (topPitchFrac + (y - gridTop) / rowHF()));
}

int PianoRollView::laneH() const
{
    const int shared = laneHeightRef();

    if (shared < 40)
        return 40;

    // Leaves 122 pixels for the rest: a view 300 high allows a lane of 178. Taking the height as
    // at least 162 keeps this limit from falling below 40.
    return std::min (shared, std::max (getHeight(), 162) - 122);
}

juce::Rectangle<int> PianoRollView::gridArea() const
{
    using namespace pianoroll_view_detail;
    return { keyW, gridTop, std::max (getWidth() - keyW, 0), std::max (std::max (getHeight() - gridTop, 0) - laneH(), 0) };
}

juce::Rectangle<int> PianoRollView::velArea() const
{
    using namespace pianoroll_view_detail;
    return { keyW, getHeight() - laneH() + 2, std::max (getWidth(), 65) - keyW, laneH() - 2 };
}

bool PianoRollView::isSlotClip() const
{
    return clip.getClipSlot() != nullptr;
}

std::pair<double, double> PianoRollView::loopBraceRollBeats() const
{
    auto& tempo = edit.tempoSequence;
    const auto range = edit.getTransport().getLoopRange();
    const double clipStartBeat = clip.getStartBeat().inBeats();
    const double a = tempo.toBeats (range.getStart()).inBeats() - clipStartBeat;
    const double b = tempo.toBeats (range.getEnd()).inBeats() - clipStartBeat;

    // A transport loop that overlaps a looping clip is folded into the one pass shown. With L = 4
    // and no offset, beats 5 to 7 become 1 to 3. The length is kept, so the end may lie beyond the
    // loop.
    if (clip.isLooping() && range.getEnd() > clip.getStart() && range.getStart() < clip.getEnd())
    {
        const double folded = pianoroll_view_detail::wrap (a + clip.getOffsetInBeats().inBeats(),
                                                           std::max (clip.getLoopLengthBeats().inBeats(), 0.25));
        return { folded, b - a + folded };
    }

    return { a, b };
}

double PianoRollView::playheadRollBeat() const
{
    const double L = std::max (clip.getLoopLengthBeats().inBeats(), 0.25);

    // A slot clip runs from its launch handle, not the transport. -1 means that there is no played
    // range to show.
    if (isSlotClip())
    {
        auto handle = clip.getLaunchHandle();

        if (handle == nullptr)
            return -1.0;

        const auto played = handle->getPlayedRange();

        if (! played.has_value())
            return -1.0;

        const double length = played->getLength().inBeats();
        return clip.isLooping() ? pianoroll_view_detail::wrap (length, L) : length;
    }

    const double d = edit.tempoSequence.toBeats (edit.getTransport().getPosition()).inBeats() - clip.getStartBeat().inBeats();

    if (! clip.isLooping())
        return d;

    return pianoroll_view_detail::wrap (d + clip.getOffsetInBeats().inBeats(), L);
}

bool PianoRollView::transportInsideClip() const
{
    if (isSlotClip())
    {
        auto handle = clip.getLaunchHandle();
        return handle != nullptr && handle->getPlayingStatus() == te::LaunchHandle::PlayState::playing;
    }

    const auto now = edit.getTransport().getPosition();
    return clip.getStart() <= now && now <= clip.getEnd();
}

void PianoRollView::seekToBeat (double r)
{
    // The transport position does not drive a slot clip, so there is nothing to seek.
    if (isSlotClip() || takeHold.holds (edit, false))
        return;

    // Snaps to the nearest grid line: at 0.25 beats, 1.1 becomes 0.25 * round (4.4) = 1.0.
    // gridBeats must not be zero.
    const double snapped = std::max (gridBeats * std::round (r / gridBeats), 0.0);
    const double c = rollBeatToClipBeat (snapped);
    const auto at = edit.tempoSequence.toTime (te::BeatPosition::fromBeats (c + clip.getStartBeat().inBeats()));
    edit.getTransport().setPosition (te::TimePosition::fromSeconds (std::max (at.inSeconds(), 0.0)));
    repaint();
}

void PianoRollView::clampView()
{
    const double content = std::max (contentBeats(), 0.25);
    // At hZoom 2, 16 beats show 8 at a time, so the scroll stops at 8. At 1 or less it stays at 0.
    const double most = std::max (content - content / hZoom, 0.0);
    scrollBeats = juce::jlimit (0.0, most, scrollBeats);

    if (scrollBeats < 0.0)
        scrollBeats = 0.0;
}

void PianoRollView::setTopPitchF (double v)
{
    if (rowsMode())
    {
        topPitch = 127;
        topPitchFrac = 0.0;
        return;
    }

    const int n = std::max ((int) std::floor (gridArea().getHeight() / rowHF()), 1);
    // v is the pitch at the grid's top edge. Its lowest value, n - 1, leaves pitch 0 on the bottom
    // row; capping n at 128 keeps the limits in order.
    v = juce::jlimit ((double) std::min (n, 128) - 1.0, 127.0, v);
    // Rounds up and stores the rest: 71.25 becomes topPitch 72 with a fraction of 0.75, and their
    // difference is v again.
    topPitch = std::min ((int) std::ceil (v), 127);
    topPitchFrac = topPitch - v;
}

//==============================================================================
void PianoRollView::resized()
{
    const int topH = std::min (getHeight(), 30);
    const int w = std::min (getWidth(), 22);
    closeButton.setBounds (getWidth() - w + (w - 16) / 2, (topH - 16) / 2, 16, 16);

    int r = std::max (getWidth() - w, 0);
    r = r < 6 ? 0 : r - 6;
    const int chipH = std::max (topH - 8, 0);

    // Places chips from right to left, with r as the right edge still free. In a narrow view they
    // shrink to zero width instead of going negative.
    auto place = [&r, chipH] (Chip& chip, int widest)
    {
        const int width = std::min (r, widest);
        chip.setBounds (r - width, 4, width, chipH);
        r -= width;
        r -= std::min (r, 2);
    };

    place (gridChip, 44);
    place (foldChip, 44);
    place (scaleChip, 48);

    namesButton.setBounds (2, 32, 20, 14);
    // The names button is hidden in drum mode, so this one takes its place.
    auditionToggle.setBounds (drumRows.empty() ? 24 : 2, 32, 20, 14);

    clampView();

    if (rowsMode())
        rowScroll = std::max (0, std::min (rowScroll, std::max (rowCount() - foldRowsVisible(), 0)));
    else
        rowScroll = 0;

    // Leaves centred unset for a roll that opens on drum rows.
    if (rowsMode())
        return;

    const int gridH = gridArea().getHeight();

    // Runs once, when the grid first has a usable height; later layouts keep the user's scroll.
    // Centre 60 with 20 visible rows puts 70 at the top.
    if (! centred && gridH > 12)
    {
        const int n = std::max ((int) std::floor (gridH / rowHF()), 1);
        setTopPitchF (centrePitch + n / 2 - topPitchFrac);
        centred = true;
    }
    else
    {
        // Passes the current top back through the limits, because a new height changes how far it
        // may scroll.
        setTopPitchF (topPitch - topPitchFrac);
    }
}
