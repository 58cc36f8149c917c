// The arrangement's 60 Hz tick: the change check, the proxy watch, the timeline growing with
// the edit, following the playhead a page at a time, and the small repaints of what moved
// (playhead, recording edge, loop brace and spans, overview mark).
#include "daw/timeline/ArrangeView.h"

#include "daw/agent/panel/FeedClock.h"
#include "daw/session/DawLauncherModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace te = tracktion::engine;

namespace arrange_view_timer_detail
{
    double lengthOf (const ArrangeView& view)    { return std::max (view.viewLen, 1.0); }

    /** How far the overview strip reaches: the scroll extent without the follow's room. */
    double overviewExtent (const ArrangeView& view)
    {
        const double l = lengthOf (view);
        return std::max (1.0, std::max (1.5 * l + 8.0, view.visibleSeconds()));
    }
}

//==============================================================================
void ArrangeView::timerCallback()
{
    using namespace arrange_view_timer_detail;
    tickRepaints = 0;

    // 1. The spoken zones over the clips, twice a second.
    if (const auto now = feedclock::now(); now - lastSpokenSyncMs > 500)
    {
        lastSpokenSyncMs = now;
        syncSpokenZones();
    }

    // 2, 3. The edit's clips and the proxy renders.
    resyncIfEditChanged();
    watchProxyRenders();

    // 4. The section row or the chord strip came or went: every lane moved.
    if (const int s = sectionH(); s != lastSectionH)
    {
        lastSectionH = s;
        resized();
        repaintPart (getLocalBounds());

        if (onLanesChanged != nullptr)
            onLanesChanged();
    }

    // 5. The rename editor stays over its marker or section, and goes when they go.
    keepRenameEditorPlaced();

    // 6. The timeline grows with the edit (and shrinks only while idle).
    const bool noteGesture = noteMoveClip != nullptr || noteTrimClip != nullptr;

    if (pressMode == Mode::none && ! noteGesture && loopGesture == 0 && ! scrubbing)
        ensureViewLen (editLengthSeconds(), ! gestureUnderway() && ! capturePreviewBeats.has_value());

    // 7. Following.
    const double startBefore = viewStart;
    autoScrollAndFollow();
    const bool scrolled = std::abs (viewStart - startBefore) > 0.000000001;

    // 8. A track switched on or off repaints everything (not at the first tick).
    juce::uint64 h = 0;

    for (auto* track : laneTracks)
        h = h * 31u + (track != nullptr && track->isProcessing (true) ? 1u : 2u);

    if (h != processingHash)
    {
        const bool first = processingHash == 0;
        processingHash = h;

        if (! first)
            repaintPart (getLocalBounds());
    }

    // 9. The playhead.
    const double length = lengthOf (*this);
    const double shown = playheadSeconds();
    const int x = timeToX (shown, length);

    if (scrolled)
    {
        playheadX = x;
        repaintPart (getLocalBounds());
    }
    else if (x != playheadX)
    {
        const int lo = std::min (playheadX, x) - 7, hi = std::max (playheadX, x) + 7;
        repaintPart ({ lo, 0, hi - lo, getHeight() });
        playheadX = x;
    }

    // 10. Recording: its start and end, and the fresh edge of the take.
    auto& transport = edit.getTransport();
    const bool recording = transport.isRecording();

    if (recording != wasRecording)
    {
        wasRecording = recording;
        repaintPart (getLocalBounds());
    }

    if (recording && ! scrolled)
    {
        const int x0 = timeToX (shown - 0.75, length) - 2;

        if (x >= x0 + 1)
            repaintPart ({ x0, 0, x + 2 - x0, getHeight() });
    }

    if (recording)
        pollLiveMidiTakes();
    else if (! liveNoteCache.empty())
        liveNoteCache.clear();

    // 11. The loop range and switch.
    const auto loop = transport.getLoopRange();
    const bool looping = transport.looping.get();
    const juce::int64 key = (juce::int64) (loop.getStart().inSeconds() * 100000.0) + (looping ? 1 : 0)
                          + (juce::int64) (loop.getEnd().inSeconds() * 100000.0) * 100003;

    if (key != loopKey)
    {
        loopKey = key;
        const int s = sectionH();
        const int spanTop = s + 52;
        repaintPart ({ -6, s + 51, std::max (0, getWidth() - 8) + 20, 16 });

        const auto repaintSpan = [this, length, spanTop] (double a, double b)
        {
            const int xa = timeToX (a, length), xb = timeToX (b, length);
            repaintPart ({ std::min (xa, xb) - 2, spanTop, std::abs (xb - xa) + 5, std::max (0, getHeight() - spanTop) });
        };

        if (loopShown)
            repaintSpan (shownLoopStart, shownLoopEnd);

        if (looping)
        {
            shownLoopStart = loop.getStart().inSeconds();
            shownLoopEnd = loop.getEnd().inSeconds();
            repaintSpan (shownLoopStart, shownLoopEnd);
            loopShown = true;
        }
        else
        {
            loopShown = false;
        }
    }

    // 12. The playhead's mark on the overview strip.
    const double fraction = juce::jlimit (0.0, 1.0, shown / overviewExtent (*this));
    const int ox = 4 + (int) std::lround (fraction * std::max (0, getWidth() - 8));

    if (ox != overviewPlayheadX)
    {
        const int lo = std::min (overviewPlayheadX, ox);
        repaintPart ({ lo - 2, 4, std::abs (ox - overviewPlayheadX) + 4, 28 });
        overviewPlayheadX = ox;
    }

    // 13. The pace.
    pace.tickFound (tickRepaints == 0 && ! transport.isPlaying() && ! recording && pressMode == Mode::none && ! noteGesture
                    && loopGesture == 0 && ! scrubbing && ! capturePreviewBeats.has_value() && proxyWatchTicks <= 0
                    && ! resyncPending);
}

void ArrangeView::watchProxyRenders()
{
    if (proxyWatchTicks <= 0 || pressMode != Mode::none)
        return;

    --proxyWatchTicks;

    for (auto* box : clipBoxes)
    {
        if (box->clip != nullptr && box->clip->getAudioFile().getFile() != box->file)
        {
            proxyWatchTicks = 0;
            rebuildClips();
            return;
        }
    }
}

void ArrangeView::repaintPart (juce::Rectangle<int> area)
{
    ++tickRepaints;

    if (repaintLog != nullptr)
        repaintLog->push_back (area);

    repaint (area);
}

//==============================================================================
void ArrangeView::autoScrollAndFollow()
{
    using namespace arrange_view_timer_detail;
    auto& transport = edit.getTransport();
    const bool playing = transport.isPlaying();

    // 1. Playback starting takes following back up.
    if (playing && ! wasPlaying)
        followSuspended = false;

    wasPlaying = playing;
    scrollExtent = 0.0;

    // 2. Whether the stopped playhead moved.
    const double shown = playheadSeconds();
    bool stoppedMoved = false;

    if (! playing)
    {
        stoppedMoved = stoppedPlayheadTime != -1.0 && std::abs (shown - stoppedPlayheadTime) > 0.000001;
        stoppedPlayheadTime = shown;
    }
    else
    {
        stoppedPlayheadTime = -1.0;
    }

    const bool idle = ! gestureUnderway();
    const double length = lengthOf (*this);

    // 3. A reveal asked for, or the stopped playhead moved away while following.
    if ((revealPlayheadPending || (stoppedMoved && followPlayhead && ! followSuspended)) && idle)
    {
        revealPlayheadPending = false;
        const double visible = visibleSeconds();

        if (shown < viewStart || shown > viewStart + 0.92 * visible)
            viewStart = clampViewStart (shown - 0.08 * visible);
    }

    // 4. Edge scrolling while scrubbing or dragging the loop.
    if (scrubbing || loopGesture != 0)
    {
        const int w = std::max (0, getWidth() - 8);
        const int rightEdge = w - 26, leftEdge = 34;
        const int px = lastPointerX;
        double step = 0.0;

        if (px > rightEdge)
            step = (double) (px - rightEdge) / 30.0;
        else if (px < leftEdge)
            step = (double) (px - leftEdge) / 30.0;
        else
            return;

        viewStart = clampViewStart (viewStart + step * 0.05 * visibleSeconds());
        const double under = xToTime (px, length);

        if (loopGesture != 0)
        {
            applyLoopDrag (snapOn ? snapTime (under, length) : std::max (under, 0.0), snapOn);
        }
        else if (! (takeHold.isRecording != nullptr ? takeHold.isRecording (edit) : transport.isRecording()))
        {
            // Asked silently: a scrub during a take simply holds the playhead.
            transport.setPosition (te::TimePosition::fromSeconds (std::max (under, 0.0)));
            repaint();
        }

        return;
    }

    // 5. Following a playing transport, a page at a time.
    const bool frozen = frozenPlayhead.has_value() && ! capturePreviewBeats.has_value();

    if (! followPlayhead || ! playing || followSuspended || ! idle || frozen)
        return;

    const double t = playheadSeconds();

    if (t > length + 0.5 && ! transport.isRecording() && ! capturePreviewBeats.has_value()
        && dawsession::slotModeTrackCount (edit) > 0)
        return;

    const double visible = visibleSeconds();
    const double usual = std::max (1.5 * length + 8.0, visible);
    scrollExtent = t + 0.92 * visible > usual ? t + 0.92 * visible : 0.0;

    const double extent = std::max ({ usual, scrollExtent });

    if (std::max (0.0, extent - visible) <= 0.000001)
        return;

    const double endMark = transport.looping.get() ? transport.getLoopRange().getEnd().inSeconds() : length;
    const bool endAhead = t <= endMark && endMark <= viewStart + visible + 0.000001;

    if (t < viewStart || (t > viewStart + 0.92 * visible && ! endAhead))
        viewStart = clampViewStart (t - 0.08 * visible);
}

bool ArrangeView::zoomKeepsPlayhead (double spanBefore)
{
    if ((frozenPlayhead.has_value() && ! capturePreviewBeats.has_value()) || ! followPlayhead || followSuspended
        || ! edit.getTransport().isPlaying())
        return false;

    const double p = playheadSeconds();
    const double f = juce::jlimit (0.0, 1.0, (p - viewStart) / std::max (spanBefore, 0.000001));
    viewStart = clampViewStart (p - f * visibleSeconds());
    return true;
}

