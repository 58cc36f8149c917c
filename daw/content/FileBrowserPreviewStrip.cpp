// The preview strip under the Samples list: its zones, painting, clicks and tooltips.
#include "daw/content/FileBrowserPreviewStrip.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/look/PelPalette.h"
#include "daw/timeline/WavePaint.h"

namespace filebrowser
{
    namespace
    {
        // Each button has a fixed width, capped at the width of the strip. Below 58 pixels the two
        // no longer fit side by side: at w = 40, play covers x 0 to 23 and RAW covers x 6 to 39.
        int playWidthOf (int w) { return juce::jmin (w, 24); }
        int rawWidthOf (int w)  { return juce::jmin (w, 34); }
    }

    PreviewZone PreviewStrip::zoneAt (juce::Point<int> p) const
    {
        const int w = getWidth(), h = getHeight();
        const int L = playWidthOf (w), R = rawWidthOf (w);
        const int buttonsBottom = juce::jmax (0, h - 1);
        // The bottom row belongs to neither button: at h = 40, rows 0 to 38 count.
        const bool inButtonRows = p.y >= 0 && p.y < buttonsBottom;

        if (inButtonRows && p.x >= 0 && p.x < L)
            return PreviewZone::play;

        if (inButtonRows && p.x >= w - R && p.x < w)
            return PreviewZone::raw;

        if (waveArea().contains (p))
            return PreviewZone::wave;

        return PreviewZone::none;
    }

    // The space the two buttons leave free, starting 5 pixels down. A strip of 200 by 40 gives x =
    // 24, width 200 - 24 - 34 = 142 and height 39 - 8 = 31. Both sizes stop at zero, and an empty
    // rectangle contains no point, so a strip less than 59 pixels wide or 10 high has no wave
    // zone.
    juce::Rectangle<int> PreviewStrip::waveArea() const
    {
        const int w = getWidth(), h = getHeight();
        const int L = playWidthOf (w);
        const int width = juce::jmax (0, w - L - juce::jmin (w - L, 34));
        const int height = juce::jmax (0, juce::jmax (h - 1, 8) - 8);
        return { L, 5, width, height };
    }

    void PreviewStrip::paint (juce::Graphics& g)
    {
        const int w = getWidth(), h = getHeight();
        const int L = playWidthOf (w), R = rawWidthOf (w);
        // Read once, so that the button and the playhead of one repaint agree even if the
        // transport ends in between.
        const bool playing = panel->previewTransport.isPlaying();

        // 1. The line along the top.
        g.setColour (PelPalette::textFaint.withAlpha (0.35f));
        g.fillRect (0, 0, w, 1);

        // 2. Play or stop.
        if (playing)
        {
            g.setColour (PelPalette::accent);
            g.fillRoundedRectangle ((float) (L - 9) / 2.0f, 1.0f + (float) (h - 1 - 9) / 2.0f, 9.0f, 9.0f, 1.5f);
        }
        else
        {
            const float x = (float) (L - 9) / 2.0f, y = 1.0f + (float) (h - 1 - 11) / 2.0f;
            juce::Path triangle;
            triangle.addTriangle (x, y, x + 9.0f, y + 5.5f, x, y + 11.0f);
            g.setColour (hoverZone == PreviewZone::play ? PelPalette::text : PelPalette::textDim);
            g.fillPath (triangle);
        }

        // 3. RAW.
        auto rawColour = panel->rawPreview ? PelPalette::accent : PelPalette::textFaint;

        if (hoverZone == PreviewZone::raw)
            rawColour = rawColour.brighter (0.35f);

        g.setColour (rawColour);
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        g.drawText ("RAW", w - R, 1, R, juce::jmax (0, h - 1), juce::Justification::centred, false);

        // 4. The well.
        const auto well = waveArea();
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRoundedRectangle (well.toFloat(), 2.0f);

        // 5. The waveform.
        auto& thumb = *panel->thumbnail;

        // Without a source, or before the thumbnail has read its first samples, the well stays
        // empty.
        if (thumb.getTotalLength() > 0.0 && thumb.getNumSamplesFinished() > 0 && thumb.getNumChannels() > 0)
        {
            const float peak = thumb.getApproximatePeak();
            // Scales the loudest peak to about 92% of the height: a peak of 0.5 gives a zoom of
            // 1.84. A peak of 0.1 would give 9.2 and is held at 6. A peak of 0.01 or less keeps a
            // zoom of 1, which avoids dividing by zero and blowing up near silence.
            const float zoom = peak > 0.01f ? juce::jlimit (0.9f, 6.0f, 0.92f / peak) : 1.0f;
            g.setColour (PelPalette::accent.withAlpha (0.9f));
            wavepaint::drawMonoEnvelope (g, thumb, well.reduced (2), 0.0, thumb.getTotalLength(), zoom, nullptr, 0.0);
        }

        // 6. The playhead.
        const double length = panel->previewTransport.getLengthInSeconds();

        if (playing && length > 0.0)
        {
            // The playhead is placed by fraction, not by seconds, so it also fits a tempo-matched
            // render whose length differs from the file's: 2 s into 8 s is a quarter of the well.
            const double at = panel->previewTransport.getCurrentPosition() / length;
            g.setColour (PelPalette::accent);
            g.fillRect ((float) well.getX() + (float) at * (float) well.getWidth(), (float) well.getY(), 1.5f,
                        (float) well.getHeight());
        }
    }

    void PreviewStrip::mouseMove (const juce::MouseEvent& e)
    {
        const auto zone = zoneAt (e.getPosition());
        setMouseCursor (zone == PreviewZone::wave ? juce::MouseCursor::LeftRightResizeCursor
                        : zone == PreviewZone::none ? juce::MouseCursor::NormalCursor
                                                    : juce::MouseCursor::PointingHandCursor);

        // The mouse moves far more often than the zone changes, so a repaint is asked for just
        // when the highlight differs.
        if (zone != hoverZone)
        {
            hoverZone = zone;
            repaint();
        }
    }

    void PreviewStrip::mouseExit (const juce::MouseEvent&)
    {
        if (hoverZone != PreviewZone::none)
        {
            hoverZone = PreviewZone::none;
            repaint();
        }
    }

    void PreviewStrip::mouseDown (const juce::MouseEvent& e)
    {
        auto& p = *panel;
        const auto pos = e.getPosition();
        const int w = getWidth(), h = getHeight();
        const bool inButtonRows = pos.y >= 0 && pos.y < juce::jmax (0, h - 1);

        // On narrow strips the two buttons overlap: a click there goes to RAW.
        if (inButtonRows && pos.x >= w - rawWidthOf (w) && pos.x < w)
        {
            p.rawPreview = ! p.rawPreview;

            // A change of mode is heard at once by starting the file again from the beginning. The
            // stop has to come first: preview() takes a call for the file already playing as a
            // second click and would merely stop it.
            if (p.previewTransport.isPlaying() && p.stripFile.existsAsFile())
            {
                p.stopPreview();
                p.preview (p.stripFile, true, 0.0, 1.0f, -1.0);
            }

            repaint();
            return;
        }

        const auto zone = zoneAt (pos);

        // Passing true for play lets the preview sound even when the cue is off, and the start
        // fraction of -1 means the beginning. While a render is still pending the transport is not
        // playing, so a click here reaches preview(), which finds the pending file and cancels it.
        if (zone == PreviewZone::play)
        {
            if (p.previewTransport.isPlaying())
                p.stopPreview();
            else if (p.stripFile.existsAsFile())
                p.preview (p.stripFile, true, 0.0, 1.0f, -1.0);
        }
        else if (zone == PreviewZone::wave)
        {
            const int width = waveArea().getWidth();
            // The click as a fraction of the well: x = 95 in a 200 pixel strip gives (95 - 24) /
            // 142 = 0.5. seekPreview() clamps it, then moves the playing position, changes the
            // start of a pending render, or starts the idle file from there.
            p.seekPreview ((double) (pos.x - playWidthOf (w)) / (width < 2 ? 1.0 : (double) width));
        }
    }

    juce::String PreviewStrip::tooltipAt (juce::Point<int> p) const
    {
        switch (zoneAt (p))
        {
            case PreviewZone::wave:
                return "Click anywhere in the waveform to preview from that point.";
            case PreviewZone::raw:
                return juce::String::fromUTF8 ("RAW \xe2\x80\x94 preview the file at its own tempo.\n"
                                               "Off (the default), a tagged loop is time-stretched to the song's tempo before you hear it.");
            case PreviewZone::play:
                return panel->previewTransport.isPlaying()
                           ? juce::String ("Stop the preview")
                           : juce::String ("Play the selected sample\nPreviews it through the cue, whether or not Cue is on.");
            case PreviewZone::none:
            default:
                return {};
        }
    }

    juce::String PreviewStrip::getTooltip()
    {
        return tooltipAt (getMouseXYRelative());
    }

    // commonStart() starts this timer at 30 Hz. The repaint comes before the check, so the tick
    // that finds the transport stopped still draws once more, removing the playhead and bringing
    // back the play triangle.
    void PreviewStrip::timerCallback()
    {
        repaint();

        if (! panel->previewTransport.isPlaying())
            stopTimer();
    }
}
