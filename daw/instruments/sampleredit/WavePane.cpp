// The sampler editor's wave pane: the sample's peak picture with the region, loop and slice
// markers, their drags, zoom and pan, slice auditions, sample drops and the sample menu.
#include "SimplerEditorView.h"

#include "NoteNames.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PopupMenus.h"
#include "daw/platform/SystemOpen.h"

#include "engine/model/AudioTrack.h"
#include "engine/io/AudioFormats.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace te = tracktion::engine;

namespace
{
    const juce::Colour wavePaneLoopTeal { 0xff53dac2 };
    const juce::Colour wavePaneMarkerOrange { 0xffe8913a };
    const juce::String wavePaneBrowserPrefix ("pelbrowser:file:");
    // Indexed by the flag kinds 0 to 3, in the same order as WavePaneState::flag; hitFlag,
    // applyDrag and mouseUp depend on the two agreeing.
    const char* const wavePaneFlagParams[] { "start", "end", "loop_start", "loop_end" };

    /** What the pane reads of the sampler, once per event or paint. */
    struct WavePaneState
    {
        double start = 0.0, end = 1.0, loopStart = 0.25, loopEnd = 0.75, sensitivity = 0.5;
        bool loopOn = false, reverse = false, slice = false;
        juce::String source;

        explicit WavePaneState (te::SimplerPlugin* s)
        {
            // Without a sampler the defaults above stand, so buildMenu can construct a state
            // before it knows whether there is one.
            if (s == nullptr)
                return;
            // The stored settings as the sampler's report gives them, read straight from its state.
            using P = te::SimplerPlugin;
            const auto& v = s->state;
            start = (double) v.getProperty (P::startProp(), 0.0);
            end = (double) v.getProperty (P::endProp(), 1.0);
            // The loop as shown and committed lies inside the region.
            loopStart = juce::jlimit (start, juce::jmax (start, end), s->getLoopStartFrac());
            // Limited against the loopStart just worked out, so the loop can't end before it
            // begins. A region of 0.3 to 0.8 with a stored loop of 0.1 to 0.9 reads as 0.3 to 0.8.
            // The inner jmax keeps the limits in order even if end lies before start.
            loopEnd = juce::jlimit (loopStart, juce::jmax (loopStart, end), s->getLoopEndFrac());
            loopOn = (bool) v.getProperty (P::loopOnProp(), false);
            reverse = (bool) v.getProperty (P::reverseProp(), false);
            slice = tracktion::engine::checked::toInt (v.getProperty (P::modeProp(), 0)) == 2;
            sensitivity = (double) v.getProperty (P::sliceSensProp(), 0.5);
            source = v.getProperty (P::sourceProp(), {}).toString();
        }

        double flag (int kind) const
        {
            switch (kind)
            {
                case 0: return start;
                case 1: return end;
                case 2: return loopStart;
                default: return loopEnd;
            }
        }
    };

    juce::String wavePaneTip (const char* utf8)   { return juce::String::fromUTF8 (utf8); }

    juce::String wavePaneGeneralTip()
    {
        return "Sample\nScroll to zoom about the cursor, drag sideways to pan, double-click to zoom out. Drop a file here to replace "
               "the sample; right-click for normalize, reverse, slicing.";
    }

    /** The slice under a fraction: the last one at or before it, the first before them all. */
    int wavePaneSliceIndexAt (const juce::Array<double>& slices, double p)
    {
        // Relies on ascending slices: with 0.0, 0.25 and 0.5, a fraction of 0.3 gives index 1. An
        // empty list also gives 0, so callers check for that first.
        int i = 0;
        for (int k = 0; k < slices.size(); ++k)
            if (slices[k] <= p)
                i = k;
        return i;
    }
}

//==============================================================================
bool SimplerEditorView::WavePane::isAudioPath (const juce::String& path)
{
    // Judges by the extension alone, in either case; the file needn't exist.
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension (".wav;.aif;.aiff;.mp3;.flac;.ogg");
}

float SimplerEditorView::WavePane::xOf (double fraction) const
{
    // Not clamped, so a fraction outside the view lands outside the pane. With viewStart 0.25,
    // viewSpan 0.5 and 800 px, 0.5 maps to 400 and 0.1 to -240; callers that draw must cope with
    // that.
    return (float) ((fraction - viewStart) / viewSpan * getWidth());
}

double SimplerEditorView::WavePane::fractionAt (float x) const
{
    // The inverse of xOf, but kept within the sample: in the same view x = 200 gives 0.375. A pane
    // with no width yet counts as one pixel, which avoids dividing by zero.
    return juce::jlimit (0.0, 1.0, viewStart + (double) x / juce::jmax (getWidth(), 1) * viewSpan);
}

int SimplerEditorView::WavePane::hitFlag (float x) const
{
    auto* s = owner.getSampler();
    if (s == nullptr)
        return -1;

    // Finds the nearest flag less than 8 px away, or -1. The strict comparison lets the lower kind
    // win a tie, so START is picked when the loop start sits exactly on it. Loop flags can't be
    // grabbed while the loop is off, as they aren't drawn then.
    const WavePaneState st (s);
    int best = -1;
    float bestDistance = 8.0f;
    for (int kind = 0; kind < (st.loopOn ? 4 : 2); ++kind)
    {
        const float d = std::abs (xOf (st.flag (kind)) - x);
        if (d < bestDistance)
        {
            best = kind;
            bestDistance = d;
        }
    }
    return best;
}

int SimplerEditorView::WavePane::hitSlice (float x) const
{
    auto* s = owner.getSampler();
    if (s == nullptr || ! WavePaneState (s).slice)
        return -1;

    // Same search as hitFlag with a tighter reach of 6 px. Outside slice mode the result is -1, so
    // callers needn't check the mode themselves.
    const auto slices = s->getSlices();
    int best = -1;
    float bestDistance = 6.0f;
    for (int i = 0; i < slices.size(); ++i)
    {
        const float d = std::abs (xOf (slices[i]) - x);
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

//==============================================================================
void SimplerEditorView::WavePane::mouseDown (const juce::MouseEvent& e)
{
    // Noted before the early returns, since mouseUp reads these for presses that start no drag as
    // well.
    pressWasPopup = e.mods.isPopupMenu();
    pressMoved = false;
    pressAt = e.getPosition();

    // The second press of a double-click starts no drag, edit or audition; mouseDoubleClick
    // handles it.
    if (e.getNumberOfClicks() > 1)
        return;

    auto* s = owner.getSampler();
    if (s == nullptr)
        return;

    if (pressWasPopup)
    {
        showMenu (e);
        return;
    }

    // With no sample dragKind stays -1, which lets mouseUp treat a still click as a request to
    // choose one.
    if (! s->hasSample())
        return;

    const WavePaneState st (s);
    const auto x = (float) e.x;

    // Alt-click toggles: it removes the marker under the cursor or adds one there. It comes before
    // the flag test, so in slice mode an Alt-click close to START edits slices instead of moving
    // the flag.
    if (st.slice && e.mods.isAltDown())
    {
        const auto before = s->getSlices();
        auto list = before;
        if (const int marker = hitSlice (x); marker >= 0)
            list.remove (marker);
        else
            list.add (fractionAt (x));
        // The sampler gets the new list first because commitSlicesFrom reads it back from there.
        s->setSlices (list, nullptr);
        commitSlicesFrom (before);
        repaint();
        return;
    }

    // dragKind is -1 for no drag, 0 to 3 for a flag and 100 plus the index for a slice marker.
    // Flags win over markers, so a marker is looked for when no flag is within reach.
    dragKind = hitFlag (x);
    if (dragKind < 0 && st.slice)
        if (const int marker = hitSlice (x); marker >= 0)
        {
            dragKind = 100 + marker;
            // The list from before the drag, which mouseUp hands to commitSlicesFrom as the state
            // to go back to.
            slicesAtPress = s->getSlices();
        }

    // The press already applies the drag, so the marker moves under the cursor before any
    // movement. A press that grabs nothing plays the slice there; auditionSliceAt does nothing
    // outside slice mode.
    if (dragKind >= 0)
        applyDrag (e);
    else
        auditionSliceAt (x);
}

void SimplerEditorView::WavePane::applyDrag (const juce::MouseEvent& e)
{
    auto* s = owner.getSampler();
    if (dragKind < 0 || s == nullptr)
        return;

    const auto p = fractionAt ((float) e.x);
    if (dragKind < 4)
    {
        // A live change while the mouse is down; mouseUp follows with the commit.
        owner.liveSet (wavePaneFlagParams[dragKind], p);
    }
    else
    {
        auto slices = s->getSlices();
        const int i = dragKind - 100;
        // The list is read afresh on each event and may have become shorter since the press.
        if (i >= slices.size())
            return;

        // A marker stays 0.0001 clear of its neighbours, so a drag can't reorder the list and
        // dragKind keeps pointing at the same marker. Between neighbours at 0.2 and 0.4, a drag to
        // 0.5 stops at 0.3999. Where the neighbours leave no room, the jmax below puts the marker
        // at the low limit instead of passing jlimit reversed bounds.
        const double low = i == 0 ? 0.0 : slices[i - 1] + 0.0001;
        const double high = i == slices.size() - 1 ? 1.0 : slices[i + 1] - 0.0001;
        slices.set (i, juce::jlimit (low, juce::jmax (low, high), p));
        s->setSlices (slices, nullptr);
    }
    repaint();
}

void SimplerEditorView::WavePane::mouseDrag (const juce::MouseEvent& e)
{
    // Remembers any movement, so a press that wanders off and returns to its starting pixel
    // doesn't count as a click in mouseUp.
    if (e.getPosition() != pressAt)
        pressMoved = true;
    applyDrag (e);
}

void SimplerEditorView::WavePane::mouseUp (const juce::MouseEvent& e)
{
    auto* s = owner.getSampler();

    if (dragKind < 0)
    {
        // Clicking an empty pane opens the chooser, on release rather than on press. Menu presses
        // and presses that moved are ruled out.
        if (s != nullptr && ! s->hasSample() && ! pressWasPopup && ! pressMoved && e.getPosition() == pressAt
            && owner.onChooseSample)
            owner.onChooseSample();
        return;
    }

    if (s != nullptr)
    {
        // The committed value is read back from the sampler, not taken from the cursor, so a loop
        // flag is committed inside the region as WavePaneState limits it.
        if (dragKind < 4)
            owner.commit (wavePaneFlagParams[dragKind], WavePaneState (s).flag (dragKind));
        else
            commitSlicesFrom (slicesAtPress);
    }

    // Reset even when the sampler has gone during the drag; otherwise the next mouse movement
    // would go on dragging.
    dragKind = -1;
    repaint();
}

void SimplerEditorView::WavePane::commitSlices (const juce::Array<double>& slices)
{
    // Sends the complete list as an object with an "at" array. The menu's slice detection uses the
    // same callback with a "sensitivity" property instead.
    if (! owner.onSliceWith)
        return;

    juce::Array<juce::var> at;
    for (auto p : slices)
        at.add (p);
    auto* o = new juce::DynamicObject();
    o->setProperty ("at", at);
    // The var takes a counted reference to the object, so it needs no delete here.
    owner.onSliceWith (juce::var (o));
}

// Ends a slice gesture. The edited list must already be in the sampler: it's read from there, the
// earlier list is put back, and the edited one goes out through onSliceWith.
void SimplerEditorView::WavePane::commitSlicesFrom (const juce::Array<double>& before)
{
    auto* s = owner.getSampler();
    if (s == nullptr)
        return;

    // Must be read before setSlices below puts the old list back, or the edit would be lost.
    const auto now = s->getSlices();
    // The command's own step runs from the list before the gesture, so one undo takes it back.
    if (owner.onSliceWith)
        s->setSlices (before, nullptr);
    commitSlices (now);
}

void SimplerEditorView::WavePane::auditionSliceAt (float x)
{
    auto* s = owner.getSampler();
    if (s == nullptr || ! WavePaneState (s).slice)
        return;

    const auto slices = s->getSlices();
    if (slices.isEmpty())
        return;

    if (auto* track = owner.getTrack())
        track->playGuideNote (36 + wavePaneSliceIndexAt (slices, fractionAt (x)), 1, 110, true, false, true);
}

void SimplerEditorView::WavePane::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Double-clicking a flag leaves the zoom alone. Spans from 0.999 up count as fully zoomed out,
    // here as in the menu and the scroll bar.
    if (hitFlag ((float) e.x) == -1 && viewSpan < 0.999)
    {
        viewStart = 0.0;
        viewSpan = 1.0;
        repaint();
    }
}

namespace
{
    /** The view zoomed to a span about the pane x: the fraction under x stays there unless a clamp intervenes. */
    void wavePaneZoomAbout (double& viewStart, double& viewSpan, double span, float x, int width)
    {
        const double w = juce::jmax (width, 1);
        // At most 256 times zoomed in. Limiting the span first keeps 1.0 - span from going
        // negative in the clamp below.
        span = juce::jlimit (1.0 / 256.0, 1.0, span);
        // Worked out from the old start and span, so it has to come before both are overwritten.
        // At 800 px, zooming from the full view to a span of 0.5 at x = 200 gives anchor 0.25 and
        // start 0.125, and x = 200 still shows 0.25. Zooming out near an end lets the clamp win,
        // and the picture slides to stay within the sample.
        const double anchor = juce::jlimit (0.0, 1.0, viewStart + x / w * viewSpan);
        viewStart = juce::jlimit (0.0, 1.0 - span, anchor - x / w * span);
        viewSpan = span;
    }
}

void SimplerEditorView::WavePane::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const double dx = wheel.deltaX, dy = wheel.deltaY;
    // The larger axis decides between zoom and pan, so a slightly slanted scroll doesn't do both;
    // a tie zooms.
    if (std::abs (dy) >= std::abs (dx))
    {
        // Exponential, so equal scrolls zoom by equal ratios and opposite ones cancel out. A
        // deltaY of 0.25 gives 2 to the power 0.6, about 1.52, and narrows a full view to about
        // 0.66. The jmax below keeps a strong scroll the other way from dividing by almost
        // nothing.
        const double factor = std::pow (2.0, dy * 2.4);
        wavePaneZoomAbout (viewStart, viewSpan, viewSpan / juce::jmax (factor, 0.001), (float) e.x, getWidth());
    }
    else
    {
        // Scaled by the span, so a given scroll moves the picture by the same share of the pane at
        // any zoom. Fully zoomed out, the limits meet at 0 and nothing moves.
        viewStart = juce::jlimit (0.0, 1.0 - viewSpan, viewStart - viewSpan * dx);
    }
    repaint();
}

void SimplerEditorView::WavePane::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    wavePaneZoomAbout (viewStart, viewSpan, viewSpan / juce::jmax ((double) scale, 0.001), (float) e.x, getWidth());
    repaint();
}

juce::MouseCursor SimplerEditorView::WavePane::getMouseCursor()
{
    const auto x = (float) getMouseXYRelative().x;
    // A running drag keeps the resize cursor even when the pointer gets ahead of a marker held
    // back by its limits.
    if (dragKind >= 0 || hitFlag (x) >= 0 || hitSlice (x) >= 0)
        return juce::MouseCursor::LeftRightResizeCursor;
    return juce::MouseCursor::NormalCursor;
}

//==============================================================================
juce::PopupMenu SimplerEditorView::WavePane::buildMenu (double, int marker) const
{
    // Works without a sampler too: has is then false, and the entries that need a sample are
    // greyed out or left out. The item numbers are the cases in menuAction, so the two must change
    // together.
    auto* s = owner.getSampler();
    const bool has = s != nullptr && s->hasSample();
    const WavePaneState st (s);
    const bool slice = has && st.slice;

    juce::PopupMenu menu;
    menu.addItem (1, has ? "Replace sample..." : "Load sample...");
    menu.addItem (2, "Reveal in File Manager", has);
    menu.addSeparator();
    menu.addItem (3, "Normalize (peak to -0.3 dBFS)", has);
    menu.addItem (4, "Reverse", has, st.reverse);
    menu.addItem (5, "Zoom to fit", viewSpan < 0.999);
    // Offered when the region leaves out more than 0.0001 of the sample; otherwise there is
    // nothing worth cutting.
    menu.addItem (10, "Crop to region", has && st.end - st.start < 0.9999);
    if (has)
    {
        menu.addSeparator();
        menu.addItem (6, slice ? "Re-detect slices" : "Slice at transients");
    }
    if (slice)
    {
        // The marker found at the press decides between adding and removing. Labels count from 1,
        // the list from 0.
        if (marker < 0)
            menu.addItem (7, "Add slice here");
        else
            menu.addItem (8, "Remove slice " + juce::String (marker + 1));
        menu.addItem (9, juce::String::fromUTF8 ("Slices \xe2\x86\x92 MIDI"), ! s->getSlices().isEmpty());
    }
    return menu;
}

void SimplerEditorView::WavePane::showMenu (const juce::MouseEvent& e)
{
    auto* s = owner.getSampler();
    const bool slice = s != nullptr && s->hasSample() && WavePaneState (s).slice;
    // Fraction and marker are taken at the press and carried into the callback, since the mouse
    // will be over a menu item by the time one is chosen.
    const double fraction = fractionAt ((float) e.x);
    const int marker = slice ? hitSlice ((float) e.x) : -1;

    // The menu runs asynchronously and the pane may be deleted while it's open; the weak reference
    // then reads as null and the choice is dropped.
    juce::WeakReference<WavePane> safe (this);
    buildMenu (fraction, marker).showMenuAsync (menus::atMouse(), [safe, fraction, marker] (int id)
    {
        if (auto* pane = safe.get())
            pane->menuAction (id, fraction, marker);
    });
}

void SimplerEditorView::WavePane::menuAction (int id, double pressFraction, int marker)
{
    auto* s = owner.getSampler();
    // An id of 0 means the menu was closed without a choice. The sampler is fetched again because
    // it may have gone while the menu was open.
    if (id <= 0 || s == nullptr)
        return;

    switch (id)
    {
        case 1:
            if (owner.onChooseSample)
                owner.onChooseSample();
            break;
        case 2:
            systemopen::reveal (juce::File::createFileWithoutCheckingPath (WavePaneState (s).source));
            break;
        case 3:
        {
            // Works out the gain that brings the peak to -0.3 dB, rounded to 0.1 dB and limited to
            // -24 to 12. A peak of 0.5 is -6.02 dB, so the gain is 5.7; a peak of 0.1 would need
            // 19.7 and gets 12. A practically silent sample gets 0 dB, which also keeps log10 away
            // from zero.
            const double peak = s->getPeakLinear();
            double g = 0.0;
            if (peak > 0.000001)
                g = juce::jlimit (-24.0, 12.0, std::round ((-0.3 - juce::jmax (20.0 * std::log10 (peak), -100.0)) * 10.0) / 10.0);
            owner.liveSet ("gain_db", g);
            owner.commit ("gain_db", g);
            break;
        }
        case 4:
            owner.commit ("reverse", ! WavePaneState (s).reverse);
            break;
        case 5:
            viewStart = 0.0;
            viewSpan = 1.0;
            repaint();
            break;
        case 6:
            // Asks for detection with the stored sensitivity; no slices are worked out here.
            if (owner.onSliceWith)
            {
                auto* o = new juce::DynamicObject();
                o->setProperty ("sensitivity", WavePaneState (s).sensitivity);
                owner.onSliceWith (juce::var (o));
            }
            break;
        case 7:
        {
            const auto before = s->getSlices();
            auto list = before;
            // Uses the fraction from the right-click, so the slice lands where the menu was
            // opened.
            list.add (pressFraction);
            s->setSlices (list, nullptr);
            commitSlicesFrom (before);
            repaint();
            break;
        }
        case 8:
        {
            const auto before = s->getSlices();
            // The index dates from the press, and the list may have become shorter while the menu
            // was open.
            if (! juce::isPositiveAndBelow (marker, before.size()))
                break;
            auto list = before;
            list.remove (marker);
            s->setSlices (list, nullptr);
            commitSlicesFrom (before);
            repaint();
            break;
        }
        case 9:
            if (owner.onSlicesToMidi)
                owner.onSlicesToMidi();
            break;
        case 10:
            if (owner.onCrop)
                owner.onCrop();
            break;
        default:
            break;
    }
}

//==============================================================================
void SimplerEditorView::WavePane::ensurePeaks()
{
    // Fills peakCache with one level per point, in file order; paint does the reversing and
    // zooming, so neither needs a new read. It's called from each paint and does its work when the
    // source path changes.
    auto* s = owner.getSampler();
    if (s == nullptr)
        return;

    const auto source = WavePaneState (s).source;
    // The path alone is the key. A failed load leaves the cache empty, so the next paint tries
    // again.
    if (source == peakCachePath && ! peakCache.empty())
        return;

    peakCachePath = source;
    peakCache.clear();

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File::createFileWithoutCheckingPath (source)));
    if (reader == nullptr || reader->lengthInSamples < 1)
        return;

    // Covers the first 60 seconds at most, which bounds the time spent reading during a paint.
    const auto total = juce::jmin ((juce::int64) (reader->sampleRate * 60.0), reader->lengthInSamples);
    if (total < 1)
        return;

    // Point j takes the largest value over its own frames, from its start to the next point's
    // (at least one frame), so a transient shows where it lies; the file is read once, in blocks.
    peakCache.assign ((size_t) peakPoints, 0.0f);
    constexpr int block = 4096;
    // Up to about 20 s at 48 kHz (4 MB of floats) the file's frames are held whole.
    constexpr juce::int64 wholeReadFrames = 1 << 20;

    /** The largest magnitude of a short run of frames. */
    auto peakOf = [] (const float* data, int count)
    {
        // Longer runs use the vectorised search. The magnitude is the larger of the negated
        // minimum and the maximum: a range of -0.7 to 0.4 gives 0.7.
        if (count >= 32)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (data, count);
            return juce::jmax (-range.getStart(), range.getEnd());
        }
        float peak = 0.0f;
        for (int k = 0; k < count; ++k)
            peak = juce::jmax (peak, std::abs (data[k]));
        return peak;
    };

    // Point starts floor (total * j / points), stepped without a division per point.
    const auto step = total / peakPoints, rest = total % peakPoints;

    if (total <= wholeReadFrames)
    {
        // A short file is read whole (block by block) and the points walk it in one pass.
        juce::AudioBuffer<float> whole (1, (int) total);
        // Reads the left channel alone, which is all the picture shows.
        for (juce::int64 at = 0; at < total; at += block)
            reader->read (&whole, (int) at, (int) juce::jmin ((juce::int64) block, total - at), at, true, false);

        // Magnitudes first, in one vector pass; each point then only takes a maximum.
        auto* data = whole.getWritePointer (0);
        juce::FloatVectorOperations::abs (data, data, (int) total);
        juce::int64 from = 0, carry = 0;
        for (int j = 0; j < peakPoints; ++j)
        {
            // The remainder is carried until it amounts to a full frame. With 10 frames and 4
            // points, step and rest are both 2, and the points start at 0, 2, 5 and 7. The
            // long-file branch steps in the same way.
            auto next = from + step;
            carry += rest;
            if (carry >= peakPoints)
            {
                carry -= peakPoints;
                ++next;
            }
            // Files with fewer frames than points have a step of 0, so neighbouring points can
            // share a start; each still takes one frame. Starts stay below total, so data[from] is
            // in range.
            const auto to = juce::jmin (total, juce::jmax (next, from + 1));
            float peak = data[from];
            for (auto f = from + 1; f < to; ++f)
                peak = juce::jmax (peak, data[f]);
            peakCache[(size_t) j] = peak;
            from = next;
        }
    }
    else
    {
        juce::AudioBuffer<float> scratch (1, block);
        // The held block covers blockStart up to, but not including, blockEnd. Starting both at -1
        // makes the first frame trigger a read.
        juce::int64 blockStart = -1, blockEnd = -1, nextStart = 0, carry = 0;
        bool blockClear = false;

        for (int j = 0; j < peakPoints; ++j)
        {
            const auto from = nextStart;
            nextStart = from + step;
            carry += rest;
            if (carry >= peakPoints)
            {
                carry -= peakPoints;
                ++nextStart;
            }
            const auto to = juce::jmin (total, juce::jmax (nextStart, from + 1));
            float peak = 0.0f;

            for (auto f = from; f < to;)
            {
                // A new block begins at the first frame needed that isn't held, and the last one
                // is cut off at total.
                if (f < blockStart || f >= blockEnd)
                {
                    const int n = (int) juce::jmin ((juce::int64) block, total - f);
                    scratch.clear();
                    reader->read (&scratch, 0, n, f, true, false);
                    blockStart = f;
                    blockEnd = f + n;
                    blockClear = scratch.hasBeenCleared();
                }

                // A point may span several blocks, so it takes what the current one holds and goes
                // round again for the rest.
                const auto upto = juce::jmin (to, blockEnd);
                if (! blockClear)
                    peak = juce::jmax (peak, peakOf (scratch.getReadPointer (0, (int) (f - blockStart)), (int) (upto - f)));
                f = upto;
            }
            peakCache[(size_t) j] = peak;
        }
    }

    // Scales quiet samples up so their shape can be seen, by 25 times at most. A top level of 0.5
    // is doubled to 1.0, while 0.01 rises to just 0.25. Near silence and levels from 1.0 up are
    // left as they are. This changes the picture, not the sound.
    const float m = juce::FloatVectorOperations::findMaximum (peakCache.data(), peakPoints);
    if (m > 0.000001f && m < 1.0f)
        juce::FloatVectorOperations::multiply (peakCache.data(), juce::jmin (1.0f / m, 25.0f), peakPoints);
}

void SimplerEditorView::WavePane::drawFlag (juce::Graphics& g, float x, const juce::String& label, int labelY)
{
    // Draws in the colour already set on g, label included, so callers set it first. A one-pixel
    // line marks the spot and the block on top shows where to grab.
    g.fillRect (x - 0.5f, 0.0f, 1.0f, (float) getHeight());
    g.fillRect (x - 4.0f, 0.0f, 9.0f, 12.0f);
    if (label.isNotEmpty())
    {
        g.setFont (editkit::boldFont (8.5f));
        g.drawText (label, juce::Rectangle<float> (x + 6.0f, (float) labelY, 48.0f, 10.0f), juce::Justification::topLeft, true);
    }
}

void SimplerEditorView::WavePane::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    const auto bounds = getLocalBounds();
    hw::screenBg (g, bounds.toFloat());

    auto* s = owner.getSampler();
    if (s == nullptr)
        return;

    // Has to run before the wave is drawn, since it may refill or empty peakCache.
    ensurePeaks();
    const WavePaneState st (s);

    const auto texts = screenTexts();
    // While a file is dragged over the pane, the missing notice gives way to the drop sign below.
    if (s->isSampleMissing() && ! dragOver)
    {
        g.setColour (wavePaneMarkerOrange);
        g.setFont (editkit::boldFont (12.0f));
        g.drawText (texts[0], bounds.translated (0, -8), juce::Justification::centred, true);
        g.setColour (PelPalette::textFaint);
        g.setFont (juce::Font (11.0f));
        g.drawText (texts[1], bounds.translated (0, 12), juce::Justification::centred, true);
        return;
    }

    const bool has = s->hasSample();
    // A drag over a loaded sample draws the frame and plus sign and then carries on with the wave;
    // an empty pane stops here. During a drag texts is empty, and texts[0] then gives an empty
    // string.
    if (! has || dragOver)
    {
        g.setColour (PelPalette::accent.withAlpha (dragOver ? 0.95f : 0.45f));
        if (dragOver)
        {
            const auto r = bounds.toFloat().reduced (10.0f);
            g.drawRoundedRectangle (r.withSize (juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight())), 6.0f, 1.2f);
        }
        g.setFont (juce::Font (26.0f));
        g.drawText ("+", bounds, juce::Justification::centred, false);
        if (! has)
        {
            g.setColour (PelPalette::textFaint);
            g.setFont (juce::Font (11.0f));
            g.drawText (texts[0], bounds.translated (0, 26), juce::Justification::centred, true);
            return;
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    for (int k = 1; k < 8; ++k)
        g.fillRect (width * k / 8, 0, 1, height);

    const float xStart = xOf (st.start), xEnd = xOf (st.end);
    if (! peakCache.empty())
    {
        const int L = (int) peakCache.size() - 1;
        const double w = juce::jmax (width, 1);
        // Reversal is done by reading the points from the far end. The flags aren't mirrored, so
        // they keep their place on the pane while the wave turns round beneath them.
        auto point = [this, L, &st] (int k) { return peakCache[(size_t) (st.reverse ? L - k : k)]; };
        auto at = [this, w, L] (int j) { return juce::jlimit (0.0, 1.0, viewStart + j / w * viewSpan) * L; };
        const auto inColour = PelPalette::accent.withAlpha (0.85f), outColour = PelPalette::textDim.withAlpha (0.28f);
        const int mid = height / 2;

        for (int j = 0; j < width; ++j)
        {
            // The stretch of points this column covers. With 1001 points and 800 px, the full view
            // gives 1.25 points per column and takes their maximum; at a span of 0.5 it's 0.625,
            // and neighbouring points are blended instead.
            const double a = at (j), b = at (j + 1);
            float v;
            if (b - a < 1.0)
            {
                const int i = juce::jlimit (0, L, (int) a);
                const auto t = (float) (a - i);
                v = point (i) * (1.0f - t) + point (juce::jmin (i + 1, L)) * t;
            }
            else
            {
                v = 0.0f;
                // The maximum rather than an average, so a short transient doesn't fade away when
                // zoomed out.
                for (int k = juce::jlimit (0, L, (int) a), e = juce::jlimit (0, L, (int) b); k <= e; ++k)
                    v = juce::jmax (v, point (k));
            }

            // Full level fills 42% of the height on either side of the middle. The one-pixel
            // minimum keeps silence visible as a thin line.
            const float H = juce::jmax ((float) height * 0.42f * v, 1.0f);
            g.setColour ((float) j >= xStart && (float) j <= xEnd ? inColour : outColour);
            g.fillRect ((float) j, (float) mid - H, 1.0f, 2.0f * H);
        }
    }

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (0.0f, 0.0f, juce::jmin ((float) width, xStart), (float) height);
    if (xEnd < (float) width)
        g.fillRect (juce::jmax (xEnd, 0.0f), 0.0f, (float) width - juce::jmax (xEnd, 0.0f), (float) height);

    if (st.loopOn)
    {
        const float a = xOf (st.loopStart), b = xOf (st.loopEnd);
        g.setColour (wavePaneLoopTeal.withAlpha (0.08f));
        g.fillRect (a, 0.0f, b - a, (float) height);
        g.setColour (wavePaneLoopTeal);
        // The label drops from 14 to 26 when the loop begins within 6 px of START, so the two
        // texts don't overlap. The loop end passes no label.
        drawFlag (g, a, "LOOP", std::abs (a - xStart) <= 6.0f ? 26 : 14);
        drawFlag (g, b, {}, 14);
    }

    if (st.slice)
    {
        const auto slices = s->getSlices();
        for (int i = 0; i < slices.size(); ++i)
        {
            const float x = xOf (slices[i]);
            // Skips markers well outside the zoomed view; the 8 px margin keeps those whose head
            // is still partly visible.
            if (x < -8.0f || x > (float) width + 8.0f)
                continue;

            // Matches the encoding set in mouseDown, so the marker being dragged is drawn brighter
            // and thicker.
            const bool grabbed = dragKind == 100 + i;
            g.setColour (wavePaneMarkerOrange.withAlpha (grabbed ? 1.0f : 0.9f));
            if (grabbed)
                g.fillRect (x - 1.0f, 0.0f, 2.0f, (float) height);
            else
                g.fillRect (x - 0.5f, 0.0f, 1.0f, (float) height);
            juce::Path head;
            head.addTriangle (x, 0.0f, x + 7.0f, 0.0f, x, 9.0f);
            g.fillPath (head);
            g.setColour (PelPalette::textDim);
            g.setFont (editkit::boldFont (9.0f));
            g.drawText (juce::String (i + 1), juce::Rectangle<float> (x + 4.0f, (float) height - 16.0f, 30.0f, 12.0f),
                        juce::Justification::topLeft, false);
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.8f));
    // One line per entry in voicePositions; those outside the zoomed view are skipped.
    for (auto p : voicePositions)
        if (const float x = xOf (p); x >= 0.0f && x <= (float) width)
            g.fillRect (x - 0.5f, 0.0f, 1.0f, (float) height);

    g.setColour (PelPalette::accent);
    // Drawn after the loop and slice markers, so START and END stay on top, in line with hitFlag
    // and mouseDown preferring them.
    drawFlag (g, xStart, "START", 14);
    drawFlag (g, xEnd, "END", 14);

    if (st.reverse)
    {
        g.setColour (PelPalette::textFaint);
        g.setFont (editkit::boldFont (8.5f));
        g.drawText ("REVERSED", width - 70, 4, 62, 12, juce::Justification::centredRight, false);
    }

    if (viewSpan < 0.999)
    {
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (0, height - 3, width, 3);
        g.setColour (PelPalette::accent.withAlpha (0.55f));
        // The bar's position and length show which part of the sample is in view. It's at least 8
        // px long, so it doesn't vanish at high zoom.
        g.fillRect ((float) (viewStart * width), (float) height - 3.0f, juce::jmax ((float) (viewSpan * width), 8.0f), 3.0f);
    }
}

juce::StringArray SimplerEditorView::WavePane::screenTexts() const
{
    auto* s = owner.getSampler();
    // An empty list means there is no message: no sampler, a drag in progress or a sample that is
    // present.
    if (s == nullptr || dragOver)
        return {};

    // Tested before hasSample, so a lost file is named instead of showing the invitation to load
    // one. Two texts come back here and one below; paint uses the second for a missing file alone.
    if (s->isSampleMissing())
        return { "MISSING  " + juce::File::createFileWithoutCheckingPath (WavePaneState (s).source).getFileName(),
                 juce::String::fromUTF8 ("the file is not where it was \xe2\x80\x94 drop it here again, or relink the project's missing audio") };

    if (! s->hasSample())
        return { "drop a sample from the browser, or click to choose one" };

    return {};
}

//==============================================================================
void SimplerEditorView::WavePane::dragEntered()   { dragOver = true; repaint(); }
void SimplerEditorView::WavePane::dragExited()    { dragOver = false; repaint(); }

bool SimplerEditorView::WavePane::isInterestedInDragSource (const SourceDetails& d)
{
    const auto text = d.description.toString();
    // Accepts a drag when its description is the prefix followed by an audio path; itemDropped
    // strips the prefix in the same way to get the path.
    return text.startsWith (wavePaneBrowserPrefix) && isAudioPath (text.fromFirstOccurrenceOf (wavePaneBrowserPrefix, false, false));
}

void SimplerEditorView::WavePane::itemDragEnter (const SourceDetails&)   { dragEntered(); }
void SimplerEditorView::WavePane::itemDragExit (const SourceDetails&)    { dragExited(); }

void SimplerEditorView::WavePane::itemDropped (const SourceDetails& d)
{
    // Clears the highlight first, since dragOver would otherwise stay set and keep the drop sign
    // on screen.
    dragExited();
    if (owner.onLoadSample)
        owner.onLoadSample (d.description.toString().fromFirstOccurrenceOf (wavePaneBrowserPrefix, false, false));
}

bool SimplerEditorView::WavePane::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The first file alone decides, and filesDropped loads just that one.
    return ! files.isEmpty() && isAudioPath (files[0]);
}

void SimplerEditorView::WavePane::fileDragEnter (const juce::StringArray&, int, int)   { dragEntered(); }
void SimplerEditorView::WavePane::fileDragExit (const juce::StringArray&)              { dragExited(); }

void SimplerEditorView::WavePane::filesDropped (const juce::StringArray& files, int, int)
{
    dragExited();
    if (! files.isEmpty() && owner.onLoadSample)
        owner.onLoadSample (files[0]);
}

//==============================================================================
juce::String SimplerEditorView::WavePane::tooltipAt (juce::Point<int> p) const
{
    auto* s = owner.getSampler();
    if (s == nullptr || ! getLocalBounds().contains (p))
        return {};

    if (! s->hasSample())
        return "Sample\nDrop a sample from the browser or file manager here, or click to choose one.";

    const auto x = (float) p.x;
    // Flags are tested before slice markers, in the order mouseDown uses, so the tip names what a
    // press would grab.
    switch (hitFlag (x))
    {
        case 0: return "Start\nWhere a key begins playing. Drag to move; a loop in its way is pushed along.";
        case 1: return "End\nWhere playback stops. Drag to move; a loop in its way is pushed along.";
        case 2: return "Loop start\nDrag to move. It stays inside START and END.";
        case 3: return "Loop end\nDrag to move. It stays inside START and END.";
        default: break;
    }

    if (! WavePaneState (s).slice)
        return wavePaneGeneralTip();

    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    if (const int marker = hitSlice (x); marker >= 0)
        return "Slice " + juce::String (marker + 1) + dot + notenames::name (36 + marker)
             + wavePaneTip ("\nDrag to move the marker; Alt-click removes it.");

    const auto slices = s->getSlices();
    if (slices.isEmpty())
        return wavePaneGeneralTip();

    // Away from any marker, the tip names the slice that a click here would play, found by the
    // same lookup.
    const int i = wavePaneSliceIndexAt (slices, fractionAt (x));
    return "Slice " + juce::String (i + 1) + dot + notenames::name (36 + i)
         + wavePaneTip ("\nClick to audition it; Alt-click adds a marker here. Scroll to zoom, drag sideways to pan, double-click to zoom out.");
}

juce::String SimplerEditorView::WavePane::getTooltip()
{
    const auto t = tooltipAt (getMouseXYRelative());
    // Falls back to the general text when tooltipAt returns nothing, as it does without a sampler
    // or with the mouse outside the pane.
    return t.isNotEmpty() ? t : wavePaneGeneralTip();
}
