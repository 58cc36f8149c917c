/*
 * Shows one audio clip as a panel with a wave picture and playhead, draggable cells for pitch and
 * gain, and a set of keys. An edit leaves through emit, which hands a property name and value to
 * onEdit; the controls don't change the clip themselves. The clip's real state comes back through
 * refreshFromClip, run 30 times a second by the timer and once more after each emit, so changes
 * made elsewhere show up as well. A cell being dragged or typed into is left out of that refresh
 * until the user is done. The view holds the clip by reference and asks to be closed once the clip
 * has no track.
 */
#include "daw/clipeditor/AudioClipView.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/LookPainters.h"
#include "daw/look/PelPalette.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/LoopInfo.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace audioclipview_detail
{
    juce::String u8 (const char* text)   { return juce::String::fromUTF8 (text); }

    juce::Font smallFont (float height)
    {
        return juce::Font (height, juce::Font::bold).withExtraKerningFactor (0.1f);
    }

    /** The caption with only its first letter in capitals ("Transpose"). */
    juce::String titleCase (const juce::String& caption)
    {
        return caption.substring (0, 1).toUpperCase() + caption.substring (1).toLowerCase();
    }

    // Alpha comes first in this value, as juce::Colour expects; ff is fully opaque.
    constexpr juce::uint32 matchOrange = 0xffe8913a;
}

//==============================================================================
juce::String AudioClipView::semitoneText (double v)
{
    // Values within 0.005 of a whole number are shown without decimals, others with two: 2.0 gives
    // "+2 st", 1.25 gives "+1.25 st". 0.004 gives "0 st", and the test against "0" keeps a plus
    // sign off it.
    const double whole = std::round (v);
    const auto number = std::abs (v - whole) < 0.005 ? juce::String ((int) whole) : juce::String (v, 2);
    return (v > 0.0 && number != "0" ? "+" : "") + number + " st";
}

juce::String AudioClipView::decibelText (double v)
{
    return (v > 0.0 ? "+" : "") + juce::String (v, 1) + " dB";
}

AudioClipView::AudioClipView (te::Edit& e, te::AudioClipBase& c) : edit (e), clip (c)
{
    using audioclipview_detail::u8;
    hw::closeGlyph (closeButton, "Close\nGives the mixer band back.");
    closeButton.onClick = [this] { if (onClose != nullptr) onClose(); };
    addAndMakeVisible (closeButton);

    wavePane = std::make_unique<WavePane> (*this);
    addAndMakeVisible (*wavePane);

    // The numbers are the minimum, maximum, Shift step, normal step and the value at which the bar
    // is full. Pitch goes to 48 either way, but its bar is already full at 12; the gain bar fills
    // only at its limit of 24.
    transposeCell.init (*this, "TRANSPOSE", "pitch", -48.0, 48.0, 0.01, 1.0, 12.0, semitoneText,
                        "Transpose\nThe clip's pitch in semitones, heard as you drag. Shift for cents, double-click to type.");
    gainCell.init (*this, "GAIN", "gain", -24.0, 24.0, 0.1, 0.5, 24.0, decibelText,
                   "Gain\nThe clip's own level, heard as you drag. Shift for fine steps, double-click to type.");

    warpKey.init ("WARP", PelPalette::accent, false, "Warp\nThe clip follows the song's tempo.");
    loopKey.init ("LOOP", PelPalette::accent, false, "Loop\nThe clip repeats what it plays: drag its right edge out in the arrangement.");
    reverseKey.init ("REVERSE", PelPalette::accent, false, "Reverse\nPlays the clip backwards.");
    followKey.init ("FOLLOW KEY", PelPalette::accent, false, "Follow Key\nThe clip moves with the song's key, at every later key change.");
    matchKey.init ("MATCH KEY", juce::Colour (audioclipview_detail::matchOrange), true,
                   "Match Key\nFinds the clip's key and transposes it onto the song's, once.");

    // The new state is the opposite of what the clip says at the click, not of the key's own `on`,
    // which may be one refresh behind. Each click is a gesture of its own, hence the false.
    warpKey.onClick = [this] { emit ("warp", ! clip.autoTempo.get(), false); };
    loopKey.onClick = [this] { emit ("loop", ! clip.isLooping(), false); };
    reverseKey.onClick = [this] { emit ("reverse", ! clip.isReversed.get(), false); };
    followKey.onClick = [this] { emit ("auto_pitch", ! clip.autoPitch.get(), false); };
    // This key carries no state, so it bypasses emit and hands the whole job to onMatchKey.
    matchKey.onClick = [this] { if (onMatchKey != nullptr) onMatchKey(); };

    for (auto* child : std::initializer_list<juce::Component*> { &transposeCell, &gainCell, &followKey, &matchKey, &warpKey, &loopKey, &reverseKey })
        addAndMakeVisible (*child);

    statusLabel.setColour (juce::Label::textColourId, PelPalette::textFaint);
    statusLabel.setFont (juce::Font (10.5f));
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setMinimumHorizontalScale (0.8f);
    addAndMakeVisible (statusLabel);

    // Needs wavePane and the initialised cells and keys, so it comes after them; it fills the
    // controls before the first timer tick.
    refreshFromClip();
    startTimerHz (30);
}

AudioClipView::~AudioClipView()
{
    stopTimer();
}

//==============================================================================
void AudioClipView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int headH = std::min (H, 28), m = std::min (W, 22);
    closeButton.setBounds (W - m + (m - 16) / 2, (headH - 16) / 2, 16, 16);
    titleRect = { 10, 0, std::max (0, W - 20 - m), std::max (0, headH) };

    const int innerW = std::max (0, W - 20);
    // The control column is 210 wide up to an inner width of 840, then a quarter of it, up to 280.
    // At W = 1000 the inner width is 980 and the column 245. The steps meet without a jump, since
    // 840 / 4 is 210.
    const int c = W - 20 < 840 ? 210 : std::min (innerW / 4, 280);
    const int colW = std::min (innerW, c), colX = 10 + innerW - colW;
    separatorX = colX - 6;

    const int bodyTop = headH + 8, bodyH = std::max (0, H - headH - 16);
    // Leaves 12 pixels between the wave and the column, with the separator line in the middle of
    // them; when less room is left the pane shrinks to width 0, not below.
    wavePane->setBounds (10, bodyTop, (innerW - colW) - std::min (innerW - colW, 12), bodyH);

    // The fixed rows below add up to 190, and what is left over is shared among the gaps. For H =
    // 300 the body is 256, (256 - 190) / 5 is 13, so the gap is 12 and the small one 6. A change
    // to any row height must be carried into the 190, or the last rows may be cut.
    const int gap = H - headH - 16 < 205 ? 3 : std::min ((bodyH - 190) / 5, 12);
    const int small = std::min (gap, 6);
    int y = bodyTop, left = bodyH;
    // Hands out height from the top and never more than is left. In a low window the rows at the
    // end therefore shrink to 0 first, beginning with the status line, and none gets a negative
    // height.
    auto take = [&] (int wanted) { const int got = std::max (0, std::min (left, wanted)); const int at = y; y += got; left -= got; return std::pair<int, int> (at, got); };
    auto row = [&] (int wanted) { auto [at, got] = take (wanted); return juce::Rectangle<int> (colX, at, colW, got); };

    pitchCaption = row (16);
    transposeCell.setBounds (row (38));
    take (small);
    {
        const auto r = row (26);
        const int half = colW / 2;
        followKey.setBounds (colX, r.getY(), std::max (0, half - 3), r.getHeight());
        matchKey.setBounds (colX + half + 3, r.getY(), std::max (colW - half, 3) - 3, r.getHeight());
    }
    take (gap);
    levelCaption = row (16);
    gainCell.setBounds (row (38));
    take (gap);
    timeCaption = row (16);
    {
        const auto r = row (26);
        // 21846 / 65536 is just over a third, so a width divisible by three isn't rounded down:
        // 210 gives 70, where 21845 would give 69. The keys then start at 0, 72 and 143 with
        // widths 67, 66 and 67, which leaves 5 pixels between them and ends flush at 210. The
        // 64-bit product can't overflow.
        const int t = std::min (colW, (int) (((juce::int64) colW * 21846) / 65536)), u = std::min (colW - t, t);
        warpKey.setBounds (colX, r.getY(), std::max (0, t - 3), r.getHeight());
        loopKey.setBounds (colX + t + 2, r.getY(), std::max (u, 4) - 4, r.getHeight());
        reverseKey.setBounds (colX + t + u + 3, r.getY(), std::max (0, colW - t - u - 3), r.getHeight());
    }
    take (small);
    statusLabel.setBounds (row (14));
}

void AudioClipView::paint (juce::Graphics& g)
{
    using namespace audioclipview_detail;
    const int W = getWidth(), H = getHeight();
    g.fillAll (PelPalette::bg);
    hw::titleBar (g, { 0, 0, W, std::min (H, 28) }, {}, true, 8, 0);

    const int titleW = titleRect.getWidth(), lead = std::min (titleW, 36), rest = titleW - lead;
    g.setFont (smallFont (9.5f));
    g.setColour (PelPalette::textFaint);
    g.drawText ("CLIP", titleRect.withWidth (lead), juce::Justification::centredLeft, false);

    const auto info = wavePane != nullptr ? wavePane->infoLine() : juce::String();
    // Measured with the small font set above, so this must stay before the font changes for the
    // name. The info text gets at most half of the room after "CLIP"; the name takes the rest less
    // 10 pixels and is shortened with dots when it doesn't fit.
    const int iw = std::min (rest, std::min ((int) std::ceil (g.getCurrentFont().getStringWidthFloat (info)) + 8, rest / 2));
    g.drawText (info, titleRect.withTrimmedLeft (titleW - iw), juce::Justification::centredRight, false);

    g.setFont (juce::Font (11.5f, juce::Font::bold).withExtraKerningFactor (0.06f));
    g.setColour (PelPalette::text);
    g.drawText (clip.getName().toUpperCase(), juce::Rectangle<int> (titleRect.getX() + lead, titleRect.getY(), std::max (rest - iw, 10) - 10, titleRect.getHeight()),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (separatorX, 36, 1, H - 44);

    g.setColour (PelPalette::textFaint);
    g.setFont (smallFont (9.0f));

    for (auto [r, text] : { std::pair<juce::Rectangle<int>, const char*> { pitchCaption, "PITCH" }, { levelCaption, "LEVEL" }, { timeCaption, "TIME" } })
        g.drawText (text, r, juce::Justification::centredLeft, false);
}

//==============================================================================
bool AudioClipView::emit (const juce::String& key, const juce::var& value, bool sameGesture)
{
    // Without an onEdit the edit counts as applied. A false result makes the calling cell end its
    // gesture.
    const bool applied = onEdit == nullptr || onEdit (key, value, sameGesture);

    // Refreshes on a later message, after the mouse or key handler that led here has returned. It
    // runs for refused edits too, so the controls go back to what the clip holds. The weak
    // reference covers a view deleted in between.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<AudioClipView> (this)]
    {
        if (auto* view = weak.get())
            view->refreshFromClip();
    });

    return applied;
}

void AudioClipView::refreshFromClip()
{
    // 1. The cells, unless the user is changing them.
    for (auto [cell, v] : { std::pair<ValueCell*, double> { &transposeCell, (double) clip.getPitchChange() }, { &gainCell, (double) clip.getGainDB() } })
        if (! cell->dragging && cell->editor == nullptr && cell->value != v)
        {
            cell->value = v;
            cell->repaint();
        }

    // 2. The keys.
    for (auto [key, state] : { std::pair<Key*, bool> { &warpKey, clip.autoTempo.get() }, { &reverseKey, clip.isReversed.get() },
                               { &loopKey, clip.isLooping() }, { &followKey, clip.autoPitch.get() } })
        if (key->on != state)
        {
            key->on = state;
            key->repaint();
        }

    // 3. The part of the source that the clip plays.
    const auto range = clip.getEditTimeRange();
    const double start = range.getStart().inSeconds(), end = range.getEnd().inSeconds();
    const auto& tempo = edit.tempoSequence;
    const double startBeat = tempo.toBeats (range.getStart()).inBeats(), endBeat = tempo.toBeats (range.getEnd()).inBeats();
    const double len = std::max (clip.getSourceLength(), 0.0);
    const double fileBeats = clip.getLoopInfo().getNumBeats();
    const bool follows = clip.autoTempo.get();
    const double speed = clip.getSpeedRatio();
    double s0 = 0.0;

    // Offset and length are turned into seconds of the source file. For a clip that follows the
    // tempo they go through beats: with a source of 10 s and 16 beats, an offset of 1 s at 2 beats
    // per second is 2 beats, so s0 = 10 * 2 / 16 = 1.25. Otherwise, or when the file's beat count
    // is unknown, the speed ratio converts them: an offset of 1 s at ratio 2 starts 2 s into the
    // file.
    if (len > 1.0e-9 && follows && fileBeats > 1.0e-6)
        s0 = len * (clip.getOffset().inSeconds() * tempo.getBeatsPerSecondAt (range.getStart())) / fileBeats;
    else
        s0 = clip.getOffset().inSeconds() * std::max (speed, 1.0e-6);

    s0 = juce::jlimit (0.0, len, s0);
    // Continuing the example, a clip 4 beats long covers 10 * 4 / 16 = 2.5 s, so s1 is 3.75. Both
    // ends are clamped to the source and s1 never falls below s0; a source length of 0 gives an
    // empty range at 0.
    const double covered = follows && fileBeats > 1.0e-6 ? len * std::max (endBeat - startBeat, 0.0) / fileBeats : (end - start) * speed;
    const double s1 = juce::jlimit (s0, std::max (s0, len), s0 + std::max (covered, 0.0));

    // 4. The clip's length, for the info line.
    const double seconds = std::max (end - start, 0.0), beats = std::max (endBeat - startBeat, 0.0);
    wavePane->clipSeconds = seconds;
    wavePane->clipBeats = beats;

    if (seconds != lastClipSeconds || beats != lastClipBeats)
    {
        lastClipSeconds = seconds;
        lastClipBeats = beats;
        repaint (0, 0, getWidth(), 28);
    }

    // 5. New peaks only when the file, the direction or the range changed.
    const auto file = clip.getAudioFile().getFile();
    const bool reversed = clip.isReversed.get();
    // This function runs at every tick, so the key stops the same peaks from being requested
    // again. Anything new that changes which samples are shown must become part of it.
    const auto newPeaksKey = file.getFullPathName() + (reversed ? "|r" : "|f") + "|" + juce::String (s0, 6) + "|" + juce::String (s1, 6);

    if (newPeaksKey != peaksKey)
    {
        peaksKey = newPeaksKey;
        wavePane->requestPeaks (file, s0, s1, reversed);
    }

    // 6. The playhead.
    const double pos = edit.getTransport().getPosition().inSeconds();
    // -1 stands for a playhead outside the clip and becomes newX = -1, which draws no strip. For a
    // clip from 10 s to 14 s, position 11 s gives 0.25, pixel 200 in a pane 800 wide; reversed it
    // is 0.75 and pixel 600.
    float f = -1.0f;

    if (end > start && pos >= start && pos <= end)
    {
        f = (float) ((pos - start) / (end - start));

        if (reversed)
            f = 1.0f - f;
    }

    const int newX = f >= 0.0f ? (int) (f * (float) std::max (wavePane->getWidth(), 1)) : -1;

    // 7. Repaint the whole pane for a new picture, the playhead's strips otherwise.
    const auto colour = laneColour != nullptr ? laneColour() : PelPalette::accent;
    // Holds what alters the picture as a whole: peaks, gain, length and lane colour. The playhead
    // is left out on purpose, as it would force a full repaint at nearly every tick during
    // playback.
    const auto newPaintKey = peaksKey + "|" + juce::String (clip.getGainDB(), 2) + "|" + juce::String (seconds, 3) + "|" + colour.toString();

    if (newPaintKey != paintKey)
    {
        paintKey = newPaintKey;
        playheadX = newX;
        wavePane->playheadFraction = f;
        wavePane->repaint();
    }
    else if (newX != playheadX)
    {
        const int last = std::max (0, wavePane->getWidth() - 1);

        // Both the old and the new place are repainted, 2 pixels to each side, so playheadX may
        // only be updated afterwards; otherwise the old line would stay on screen. The clamp
        // matters at the clip's end, where fraction 1 gives a pixel just past the pane.
        for (int x : { playheadX, newX })
            if (x >= 0)
                wavePane->repaint (std::min (x, last) - 2, 0, 5, wavePane->getHeight());

        playheadX = newX;
        wavePane->playheadFraction = f;
    }
}

void AudioClipView::timerCallback()
{
    // A clip without a track is no longer in the arrangement, so its values aren't read any more.
    // The timer keeps running, so the request to close is repeated for as long as the view stays.
    if (clip.getClipTrack() != nullptr)
    {
        refreshFromClip();
        return;
    }

    if (onClose != nullptr)
        onClose();
}

//==============================================================================
void AudioClipView::ValueCell::init (AudioClipView& o, const char* l, const char* k, double mn, double mx, double fine, double st,
                                     double bar, std::function<juce::String (double)> fmt, const juce::String& tooltip)
{
    // Step and bar range must not be 0, since dragging and painting divide by them.
    owner = &o;
    label = l;
    key = k;
    minValue = mn;
    maxValue = mx;
    fineStep = fine;
    step = st;
    barRange = bar;
    format = std::move (fmt);
    setTooltip (tooltip);
    setTitle (audioclipview_detail::titleCase (label));
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void AudioClipView::ValueCell::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (w >= 1 && h >= 1)
    {
        const auto r = getLocalBounds().toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.26f));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (dragging || isMouseOver() ? 0.16f : 0.085f));
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.0f);
    }

    const juce::Rectangle<int> text (10, 0, std::max (0, w - 20), std::max (0, h));
    g.setColour (PelPalette::textDim);
    g.setFont (audioclipview_detail::smallFont (9.0f));
    g.drawText (label, text, juce::Justification::centredLeft, false);

    if (editor == nullptr)
    {
        g.setColour (dragging ? PelPalette::accent.brighter (0.25f) : PelPalette::accent);
        g.setFont (juce::Font (16.0f));
        g.drawText (format != nullptr ? format (value) : juce::String (value), text, juce::Justification::centredRight, false);
    }

    const float bx = 10.0f, bw = (float) std::max (w - 20, 0);
    const int lh = std::min (std::max (h, 0), 5);
    const float by = (float) (h - lh), bh = (float) std::min (lh, 2);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (bx, by, bw, bh);
    const float cx = bx + bw / 2.0f;
    // The bar grows from the centre, which stands for 0. In a cell 200 wide, value 6 with range 12
    // fills from 100 to 145; values beyond the range stop at the end of the track, and negative
    // ones run left.
    const float to = cx + (float) juce::jlimit (-1.0, 1.0, value / barRange) * bw / 2.0f;
    g.setColour (PelPalette::accent.withAlpha (0.85f));
    g.fillRect (std::min (cx, to), by, std::abs (to - cx), bh);
    g.setColour (PelPalette::textDim);
    g.fillRect (cx - 0.5f, by - 1.0f, 1.0f, bh + 2.0f);
}

void AudioClipView::ValueCell::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    // Makes the next send the first of a new gesture, so the owner can tell it from the updates
    // that follow it in the same drag.
    sentInGesture = false;
    valueAtPress = value;
    pressY = e.position.y;
    repaint();
}

void AudioClipView::ValueCell::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const double s = e.mods.isShiftDown() ? fineStep : step;
    // Six pixels make one step, upwards is more, and the distance counts from the press, so
    // rounding errors don't add up. Dragging pitch 13 pixels up from 0 gives 2.17, rounded to 2;
    // with Shift it is about 0.02 and stays unrounded. Without Shift a value between steps, such
    // as 1.25, snaps to the step grid.
    double v = valueAtPress + (double) (pressY - e.position.y) / 6.0 * s;

    if (! e.mods.isShiftDown())
        v = std::round (v / step) * step;

    v = juce::jlimit (minValue, maxValue, v);

    if (v == value)
        return;

    value = v;
    repaint();

    // The first change of a gesture goes out at once, later ones no more often than the interval
    // allows. The unsigned difference stays right when the millisecond counter wraps.
    if (! (sentInGesture && juce::Time::getMillisecondCounter() - lastSentMs < sendIntervalMs))
        send (v);
}

void AudioClipView::ValueCell::mouseUp (const juce::MouseEvent&)
{
    // Sends the final value if the interval held it back. A click without movement leaves the
    // value at valueAtPress and sends nothing, and a gesture already ended by a refusal is skipped
    // through `dragging`.
    if (dragging && value != (sentInGesture ? lastSent : valueAtPress))
        send (value);

    dragging = false;
    repaint();
}

void AudioClipView::ValueCell::mouseDoubleClick (const juce::MouseEvent&)
{
    openEditor();
}

void AudioClipView::ValueCell::openEditor()
{
    // Ends the drag, so further mouse movement can't change the value behind the open editor.
    dragging = false;
    dropEditor();
    editor = std::make_unique<juce::TextEditor>();
    auto& ed = *editor;
    const int w = getWidth(), h = getHeight(), ew = w - w / 2 - 8;
    ed.setBounds (w / 2 + 4, 6, ew < 1 ? 0 : ew, std::max (0, h - 12));
    ed.setJustification (juce::Justification::centredRight);
    ed.setText (juce::String (value, 2), false);
    ed.setSelectAllWhenFocused (true);
    // A dropped editor's late callbacks find another editor (or none) current and do nothing.
    ed.onReturnKey = [this, opened = &ed] { if (editor.get() == opened) commitTyping(); };
    ed.onFocusLost = [this, opened = &ed] { if (editor.get() == opened) commitTyping(); };
    ed.onEscapeKey = [this, opened = &ed] { if (editor.get() == opened) { dropEditor(); repaint(); } };
    addAndMakeVisible (ed);

    if (isShowing())
        ed.grabKeyboardFocus();
}

void AudioClipView::ValueCell::dropEditor()
{
    if (editor == nullptr)
        return;

    // The editor may be inside its own key or focus handler: it goes on the next message.
    editor->setVisible (false);
    removeChildComponent (editor.get());
    // release() empties `editor` at once, so painting and refreshing already treat the cell as
    // closed, while the message owns the old component and deletes it. It is a shared_ptr because
    // the function type for messages needs a copyable capture.
    juce::MessageManager::callAsync ([gone = std::shared_ptr<juce::TextEditor> (editor.release())] {});
}

void AudioClipView::ValueCell::commitTyping()
{
    if (editor == nullptr)
        return;

    // The text has to be read before dropEditor gives the editor away. JUCE reads text that
    // doesn't start with a number as 0, so an empty field sets 0; a typed 99 for pitch is limited
    // to 48.
    const auto typed = editor->getText().trim().getDoubleValue();
    dropEditor();
    value = juce::jlimit (minValue, maxValue, typed);
    sentInGesture = false;
    send (value);
    repaint();
}

void AudioClipView::ValueCell::send (double v)
{
    // The flag is read before it is set: the first send of a gesture passes false to the owner,
    // the following ones true.
    const bool same = sentInGesture;
    sentInGesture = true;
    lastSent = v;
    lastSentMs = juce::Time::getMillisecondCounter();

    if (owner != nullptr && ! owner->emit (key, v, same))
    {
        // A refusal ends the gesture, and this must happen before the refresh, which skips a cell
        // that is still dragging. The refresh then puts the clip's own value back in place of the
        // refused one.
        dragging = false;
        juce::MessageManager::callAsync ([weak = juce::WeakReference<ValueCell> (this)]
        {
            if (auto* cell = weak.get(); cell != nullptr && cell->owner != nullptr)
                cell->owner->refreshFromClip();
        });
        repaint();
    }
}

//==============================================================================
void AudioClipView::Key::init (const char* l, juce::Colour c, bool isMomentary, const juce::String& tooltip)
{
    label = l;
    colour = c;
    momentary = isMomentary;
    setTooltip (tooltip);
    // The tooltip's first line serves as the accessible title, so it must stay a short name such
    // as "Warp".
    setTitle (tooltip.upToFirstOccurrenceOf ("\n", false, false));
}

void AudioClipView::Key::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void AudioClipView::Key::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    repaint();

    // A release outside the key cancels the click. `on` isn't flipped here: refreshFromClip sets
    // it from the clip, so a refused edit leaves the key as it was.
    if (getLocalBounds().contains (e.getPosition()) && onClick != nullptr)
        onClick();
}

void AudioClipView::Key::paint (juce::Graphics& g)
{
    const bool hover = isMouseOver();
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max ((float) getWidth() - 1.0f, 0.0f), std::max ((float) getHeight() - 1.0f, 0.0f));
    // A momentary key never lights up as on; its label keeps the key's colour instead.
    hw::glassKey (g, r, hover, pressed, on && ! momentary, colour, 3.0f);

    juce::Colour ink;

    if (momentary)
        ink = colour.withAlpha (hover ? 1.0f : 0.9f);
    else if (on)
        ink = colour.brighter (0.2f);
    else
        ink = hover ? PelPalette::text : PelPalette::textDim;

    g.setColour (ink);
    g.setFont (audioclipview_detail::smallFont (9.5f));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
}
