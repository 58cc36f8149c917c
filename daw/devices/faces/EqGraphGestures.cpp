/*
 * Turns mouse input on the plot, head, foot and readout cards into band edits, and also holds the
 * band menu, the spectrum hold and the reference match proposal. A press picks one target and
 * records its start values, a drag works out new values from that start, and the release sends the
 * last value with the commit flag set. Bands are remembered by id in the selection, audition and
 * scaling state, and looked up again at each use, while a node drag keeps an array position. Some
 * edits are written into the local bands before their callback, and others go out through the
 * callback alone. The hold is toggled after a delay so that a double click can cancel it.
 */
#include "EqGraph.h"

#include "FaceReadouts.h"

#include "daw/devices/EqLaw.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"

#include <algorithm>
#include <cmath>

namespace devicegraphs
{

// A node counts as dragged from the press on, before it has moved, because dragIndex is set in
// mouseDown.
bool EqGraph::anyDragRunning() const
{
    return dragIndex >= 0 || cellDrag != 0 || scaleDrag || outputDrag || amountDrag;
}

// The slopes start at 6 and 12, so the test singles out a cut at 6 dB/oct: an "hpf" with slope 6
// has no Q, with slope 12 it has one. Other shapes have a Q whatever their slope field holds.
bool EqGraph::hasQ (const Band& b) const
{
    return ! (isCut (b.shape) && b.slope < 7);
}

// Returns the array position, not the id, of the nearest node closer than 16 px, or -1. The
// comparison is strict, so of two nodes at the same distance the earlier one in the array wins.
int EqGraph::hitNode (juce::Point<float> p) const
{
    int best = -1;
    float bestDistance = 16.0f;

    for (int i = 0; i < bands.size(); ++i)
    {
        const auto d = nodePos (bands.getReference (i)).getDistanceFrom (p);

        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }

    return best;
}

// Maps a band id to its current array position, or -1 when no band has it. Callers use the -1 both
// for "nothing selected" and for a band that has gone since its id was stored.
int EqGraph::indexForOcc (int id) const
{
    for (int i = 0; i < bands.size(); ++i)
        if (bands.getReference (i).id == id)
            return i;

    return -1;
}

// Marks a band as the user's own: its glow and, if it is the agent's band, the agent state are
// cleared before the callback runs. The callback is called even when the id is no longer in the
// array.
void EqGraph::takeOver (int id)
{
    if (auto i = indexForOcc (id); i >= 0)
        bands.getReference (i).glow = 0.0f;

    if (agentBand == id)
    {
        agentBand = -1;
        agentDelta = 0.0;
    }

    if (onTakeOver)
        onTakeOver (id);
}

// Starts the audition of a band. Without a listener soloBand stays unset, so the face does not
// show an audition that nobody carries out.
void EqGraph::armSolo (int id)
{
    const auto i = indexForOcc (id);

    if (i < 0 || ! onSolo)
        return;

    soloBand = id;
    const auto& b = bands.getReference (i);
    onSolo (id, b.freq, b.q, true);
    repaint();
}

void EqGraph::endSolo()
{
    if (soloBand < 0)
        return;

    const auto id = soloBand;
    // Cleared before the callback, so a nested call to endSolo returns at once and the end is
    // reported once. With the last argument false, the frequency and Q passed below are mere
    // fillers.
    soloBand = -1;

    if (onSolo)
        onSolo (id, 0.0, 1.0, false);

    repaint();
}

// Steps to the next slope and wraps round: 6, 12, 24, 48, 96, then 6 again. A slope that is not in
// the list becomes 12.
void EqGraph::cycleSlope (int id)
{
    const auto i = indexForOcc (id);

    if (i < 0)
        return;

    auto& b = bands.getReference (i);
    const auto* at = std::find (std::begin (kEqSlopes), std::end (kEqSlopes), b.slope);
    b.slope = at == std::end (kEqSlopes) ? 12 : kEqSlopes[(std::distance (std::begin (kEqSlopes), at) + 1) % 5];
    // The slope was changed in place, so the stored key is reset to keep the old curves from
    // passing as current.
    curveKey = 0;

    if (onSlope)
        onSlope (id, b.slope);

    repaint();
}

// Both cells work from the value at the press and the total distance moved, not from the last
// step, so rounding and clamping do not build up. The release calls this once more with commit
// set, and cellDrag must still hold its value then.
void EqGraph::updateCellDrag (const juce::MouseEvent& e, bool commit)
{
    const auto i = selectedIndex();

    if (i < 0)
        return;

    auto& b = bands.getReference (i);
    const auto dy = (double) (cellStartY - e.position.y);

    if (cellDrag == 2)
    {
        // Exponential, so equal distances give equal ratios: from Q 1.0, 60 px up gives about 2.72
        // and 60 px down about 0.37.
        b.q = juce::jlimit (0.1, 40.0, cellStart * std::exp (dy / 60.0));

        if (onQ)
            onQ (b.id, b.q, commit);

        // A running audition follows the new Q.
        if (soloBand == b.id && onSolo)
            onSolo (b.id, b.freq, b.q, true);
    }
    else if (cellDrag == 1)
    {
        // Six pixels make one dB: from 0 dB, 18 px up gives +3 dB.
        b.gain = juce::jlimit (-12.0, 12.0, cellStart + dy / 6.0);

        if (onMove)
            onMove (b.id, b.freq, b.gain, commit);
    }

    repaint();
}

// Scales the gains noted at the press, not the current ones, so repeated calls during a drag do
// not compound and a band clamped at 12 dB comes back correctly. With scale 1.5 a band noted at 4
// dB goes to 6 dB; with 2.0 one noted at 8 dB stops at 12 dB. Bands removed meanwhile are skipped.
void EqGraph::applyScale (bool commit)
{
    for (const auto& o : scaleOrig)
    {
        const auto i = indexForOcc (o.id);

        if (i < 0)
            continue;

        auto& b = bands.getReference (i);
        b.gain = juce::jlimit (-12.0, 12.0, o.gain * scale);

        if (onMove)
            onMove (b.id, b.freq, b.gain, commit);
    }
}

// True for a point on the shown spectrum, under it, or up to 10 px above it. While the hold is on,
// the held copy is tested instead of the live one.
bool EqGraph::clickOnSpectrum (juce::Point<float> p) const
{
    const auto& s = frozen ? freezeSpectrum : spectrum;
    const auto P = plotRect();

    if (s.size() < 2 || hideSpectrum || ! P.contains (p.roundToInt()))
        return false;

    const auto n = s.size();
    // The bins share the plot width evenly and each is hit around its centre, hence the half bin:
    // with 100 bins over 400 px, 10 px from the left gives 10 / 400 * 100 - 0.5 = 2, bin 2.
    const auto bin = juce::jlimit (0, n - 1, (int) std::round ((p.x - (float) P.getX()) / (float) P.getWidth() * (float) n - 0.5f));
    const auto v = s[bin];
    // The plot height spans -84 to 0 dB here, so -42 dB lies halfway up. Levels above 0 are held
    // at the top edge.
    const auto y = v < -84.0f ? (float) P.getBottom()
                              : (float) P.getBottom() - (float) P.getHeight() * (juce::jmin (v, 0.0f) + 84.0f) / 84.0f;
    return p.y >= y - 10.0f;
}

// Proposes one band per reference range, with the opposite of its deviation as gain. A range of
// 500 to 2000 Hz that is 4 dB too loud gives, at amount 1.0, a band at 1000 Hz with -4 dB and a Q
// of about 0.94.
std::vector<EqGraph::MatchBand> EqGraph::matchProposal() const
{
    std::vector<MatchBand> out;

    for (const auto& r : refBands)
    {
        const auto gain = juce::jlimit (-12.0, 12.0, -r.deltaDb * matchAmount);

        // Gains under 0.3 dB are dropped. The negated comparisons also reject NaN limits, which
        // would otherwise reach the logarithm.
        if (std::abs (gain) < 0.3 || ! (r.lo > 0.0) || ! (r.hi > 0.0))
            continue;

        const auto octaves = std::log2 (r.hi / r.lo);
        // The Q falls as the range widens: two octaves give 1 / 1.5 = 0.67 before the factor of
        // root two. The floor of 0.3 keeps very narrow or reversed ranges from dividing by zero or
        // a negative number.
        const auto f = 1.0 / juce::jmax (0.75 * octaves, 0.3);
        out.push_back ({ std::sqrt (r.lo * r.hi), gain, std::sqrt (2.0) * juce::jlimit (0.3, 4.0, f) });
    }

    return out;
}

void EqGraph::toggleFreeze()
{
    frozen = ! frozen;

    if (frozen)
    {
        // The copy must be made before the peaks are computed, since they are read from it.
        freezeSpectrum = spectrum;
        computeFreezePeaks();
    }
    else
    {
        freezePeaks.clear();
    }

    repaint();
}

// Delays the toggle by 250 ms and drops it if clickGeneration has moved on by then, which a second
// click, a newer toggle or the foot's hold word brings about. The safe pointer covers a face
// deleted during the wait.
void EqGraph::armFreezeToggle()
{
    const auto generation = ++clickGeneration;
    juce::Component::SafePointer<EqGraph> safe (this);

    juce::Timer::callAfterDelay (250, [safe, generation]
    {
        if (safe != nullptr && safe->clickGeneration == generation)
            safe->toggleFreeze();
    });
}

// Finds up to six peaks that stand out from their surroundings in the held spectrum and marks the
// lowest in frequency as the fundamental. Spectra under 8 bins give no peaks.
void EqGraph::computeFreezePeaks()
{
    struct Cand
    {
        int bin;
        float level, prominence;
    };

    freezePeaks.clear();
    const auto& s = freezeSpectrum;
    const int n = s.size();

    if (n < 8)
        return;

    // The bins are evenly spaced in log frequency over 20 Hz to 20 kHz, which is 9.97 octaves, so
    // this is a sixth of an octave in bins. With 240 bins it is 4; the half width c is at least 2
    // and at most an eighth of the bins.
    const int a = juce::roundToInt ((double) n / 9.965784284662087 / 6.0);
    const int b = n > 23 ? n / 8 : 2;
    const int c = a < 2 ? 2 : juce::jmin (a, b);

    std::vector<Cand> cands;
    std::vector<float> window;

    for (int k = 1; k <= n - 2; ++k)
    {
        // Equal neighbours are allowed, so each bin of a flat top can qualify; the spacing test
        // further down then keeps one of them.
        if (! (s[k] >= s[k - 1] && s[k] >= s[k + 1]))
            continue;

        window.clear();

        for (int j = juce::jmax (0, k - c); j <= juce::jmin (k + c, n - 1); ++j)
            window.push_back (s[j]);

        std::sort (window.begin(), window.end());
        // Prominence is the height over the median of the window, which a single narrow peak
        // hardly shifts, as it would a mean.
        const auto prominence = s[k] - window[window.size() / 2];

        if (prominence >= 6.0f)
            cands.push_back ({ k, s[k], prominence });
    }

    // The strongest come first, so they claim their place before weaker neighbours. The stable
    // sort keeps equal ones in order of frequency.
    std::stable_sort (cands.begin(), cands.end(), [] (const Cand& x, const Cand& y) { return x.prominence > y.prominence; });
    std::vector<int> taken;

    for (const auto& cand : cands)
    {
        if (taken.size() >= 6)
            break;

        // Peaks must lie at least two half widths apart: with c = 4 and a peak kept at bin 50, bin
        // 57 is refused and bin 58 accepted.
        if (std::any_of (taken.begin(), taken.end(), [&] (int t) { return std::abs (cand.bin - t) < 2 * c; }))
            continue;

        taken.push_back (cand.bin);
        // Takes the bin's centre as a share of the axis, then maps it over three decades from 20
        // Hz: a share of 0.5 gives about 632 Hz.
        const auto t = juce::jlimit (0.0, 1.0, ((double) cand.bin + 0.5) / n);
        freezePeaks.add ({ 20.0 * std::pow (10.0, 3.0 * t), (double) cand.level, false });
    }

    // The list is in order of prominence, so the lowest frequency has to be searched for.
    int lowest = -1;

    for (int i = 0; i < freezePeaks.size(); ++i)
        if (lowest < 0 || freezePeaks.getReference (i).freq < freezePeaks.getReference (lowest).freq)
            lowest = i;

    if (lowest >= 0)
        freezePeaks.getReference (lowest).fundamental = true;
}

//==============================================================================
juce::PopupMenu EqGraph::bandMenu (int index) const
{
    // Item ids are grouped by kind: 100 up for shapes, 200 and 201 for bypass and remove, 300 up
    // for slopes, 400 up for channels. applyBandMenuResult decodes the same ranges, so both must
    // change together. Zero stays free, as the menu reports it when dismissed.
    const auto b = bandAt (index);
    juce::PopupMenu menu;

    for (int i = 0; i < 8; ++i)
    {
        juce::PopupMenu::Item item (kEqShapes[i].label);
        item.itemID = 100 + i;
        item.isTicked = b.shape == kEqShapes[i].key;
        item.image = std::make_unique<juce::DrawableImage> (eqShapeGlyphImage (kEqShapes[i].key, PelPalette::text));
        menu.addItem (std::move (item));
    }

    if (isCut (b.shape))
    {
        juce::PopupMenu slopes;

        for (int i = 0; i < 5; ++i)
            slopes.addItem (300 + i, juce::String (kEqSlopes[i]) + " dB/oct", true, b.slope == kEqSlopes[i]);

        menu.addSubMenu ("Slope", slopes);
    }

    juce::PopupMenu channels;
    const char* names[5] = { "Stereo", "Mid", "Side", "Left", "Right" };

    for (int i = 0; i < 5; ++i)
        channels.addItem (400 + i, names[i], true, b.channel == kEqChannels[i]);

    menu.addSubMenu ("Channel", channels);
    menu.addSeparator();
    menu.addItem (200, b.enabled ? "Bypass band" : "Enable band");
    menu.addItem (201, "Remove band");
    return menu;
}

// Takes the band's id, since the array may change while the menu is open. A channel is written to
// the local band at once; shape, slope, bypass and removal go out through their callbacks without
// touching it.
void EqGraph::applyBandMenuResult (int id, int result)
{
    if (result >= 100 && result <= 107)
    {
        if (onShape)
            onShape (id, kEqShapes[result - 100].key);
    }
    else if (result >= 300 && result <= 304)
    {
        if (onSlope)
            onSlope (id, kEqSlopes[result - 300]);
    }
    else if (result >= 400 && result <= 404)
    {
        const juce::String key (kEqChannels[result - 400]);

        if (auto i = indexForOcc (id); i >= 0)
            bands.getReference (i).channel = key;

        curveKey = 0;

        if (onChannel)
            onChannel (id, key);

        repaint();
    }
    else if (result == 200)
    {
        if (auto i = indexForOcc (id); i >= 0 && onEnable)
            onEnable (id, ! bands.getReference (i).enabled);
    }
    else if (result == 201)
    {
        if (onRemove)
            onRemove (id);
    }
}

// The menu answers later, when the face may be gone, so the answer holds a safe pointer and the
// id. A result of 0 means the menu was dismissed.
std::function<void (int)> EqGraph::bandMenuAnswer (EqGraph* face, int id)
{
    juce::Component::SafePointer<EqGraph> safe (face);

    return [safe, id] (int result)
    {
        if (safe != nullptr && result != 0)
            safe->applyBandMenuResult (id, result);
    };
}

void EqGraph::showBandMenu (int index, juce::Point<int> screenPoint)
{
    if (! juce::isPositiveAndBelow (index, bands.size()))
        return;

    bandMenu (index).showMenuAsync (menus::base()
                                        .withTargetScreenArea ({ screenPoint.x, screenPoint.y, 1, 1 })
                                        .withMinimumWidth (150),
                                    bandMenuAnswer (this, bands.getReference (index).id));
}

// Draws a stylised curve with y running down, inset by 1 px at top and bottom to leave room for
// the stroke.
void paintEqShapeGlyph (juce::Graphics& g, const juce::String& shape, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto mid = y + h / 2.0f, top = y + 1.0f, bottom = y + h - 1.0f, cx = x + w / 2.0f;
    juce::Path p;

    if (shape == "low_shelf")
    {
        p.startNewSubPath (x, top);
        p.lineTo (cx - 2.0f, top);
        p.quadraticTo (cx, top, cx + 2.0f, mid);
        p.lineTo (x + w, mid);
    }
    else if (shape == "high_shelf")
    {
        p.startNewSubPath (x, mid);
        p.lineTo (cx - 2.0f, mid);
        p.quadraticTo (cx, mid, cx + 2.0f, top);
        p.lineTo (x + w, top);
    }
    else if (shape == "hpf")
    {
        p.startNewSubPath (x, bottom);
        p.quadraticTo (cx - 4.0f, mid, cx, mid);
        p.lineTo (x + w, mid);
    }
    else if (shape == "lpf")
    {
        p.startNewSubPath (x, mid);
        p.lineTo (cx, mid);
        p.quadraticTo (cx + 4.0f, mid, x + w, bottom);
    }
    else if (shape == "notch")
    {
        p.startNewSubPath (x, mid);
        p.lineTo (cx - 3.0f, mid);
        p.lineTo (cx, bottom);
        p.lineTo (cx + 3.0f, mid);
        p.lineTo (x + w, mid);
    }
    else if (shape == "bandpass")
    {
        p.startNewSubPath (x, bottom);
        p.lineTo (cx - 3.0f, bottom);
        p.quadraticTo (cx, top, cx + 3.0f, bottom);
        p.lineTo (x + w, bottom);
    }
    else if (shape == "tilt_shelf")
    {
        p.startNewSubPath (x, top);
        p.lineTo (x + w, bottom);
    }
    else
    {
        // The bell stands for "peak" and for any key not matched above.
        p.startNewSubPath (x, mid);
        p.quadraticTo (cx - 0.16f * w, mid, cx, top);
        p.quadraticTo (cx + 0.16f * w, mid, x + w, mid);
    }

    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Draws in a 30 x 16 space scaled by two, so the 26 x 11 glyph keeps a margin and its stroke is 3
// px wide in the image.
juce::Image eqShapeGlyphImage (const juce::String& shape, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 60, 32, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    paintEqShapeGlyph (g, shape, { 2.0f, 2.5f, 26.0f, 11.0f }, colour);
    return image;
}

//==============================================================================
void EqGraph::mouseMove (const juce::MouseEvent& e)
{
    hover = e.position;
    mouseInside = true;
    setMouseCursor (hitNode (hover) >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void EqGraph::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void EqGraph::mouseExit (const juce::MouseEvent&)
{
    mouseInside = false;
    // Parked far outside the face, so that no node or cell counts as hovered.
    hover = { -10000.0f, -10000.0f };
    setMouseCursor (juce::MouseCursor::NormalCursor);
    endSolo();
    repaint();
}

// Tests the targets from the outside in: head, foot, agent line, the selected band's card, nodes,
// then the empty plot. Each hit returns, so a card lying over a node gets the press.
void EqGraph::mouseDown (const juce::MouseEvent& e)
{
    hover = e.position;
    const auto p = e.position.roundToInt();
    const auto l = layout();
    const bool popup = e.mods.isPopupMenu();

    if (l.head.contains (p))
    {
        if (const auto si = selectedIndex(); si >= 0)
        {
            const auto id = bands.getReference (si).id;

            for (int i = 0; i < 8; ++i)
                if (l.shapeCells[i].contains (p) && bands.getReference (si).shape != kEqShapes[i].key)
                {
                    // The band is taken over before the edit is reported. The shape itself is not
                    // changed here, while the channel below is written locally and so needs the
                    // curve key reset.
                    takeOver (id);

                    if (onShape)
                        onShape (id, kEqShapes[i].key);
                }

            for (int i = 0; i < 5; ++i)
                if (l.channelCells[i].contains (p) && bands.getReference (si).channel != kEqChannels[i])
                {
                    takeOver (id);
                    bands.getReference (si).channel = kEqChannels[i];
                    curveKey = 0;

                    if (onChannel)
                        onChannel (id, kEqChannels[i]);
                }
        }

        repaint();
        return;
    }

    if (l.foot.contains (p))
    {
        const auto f = layoutFoot();
        const auto si = selectedIndex();

        if (l.qCell.contains (p))
        {
            if (si >= 0 && hasQ (bands.getReference (si)))
            {
                cellDrag = 2;
                cellStartY = e.position.y;
                cellStart = bands.getReference (si).q;
            }
        }
        else if (f.analyzer.contains (p))   hideSpectrum = ! hideSpectrum;
        else if (f.hold.contains (p))
        {
            // Cancels a toggle still waiting from a click on the plot, which would otherwise undo
            // this one a moment later.
            ++clickGeneration;
            toggleFreeze();
        }
        else if (f.piano.contains (p))      showPiano = ! showPiano;
        else if (f.midSide.contains (p))    showSide = ! showSide;
        else if (f.ref.contains (p))        showRef = ! showRef;
        else if (f.match.contains (p))
        {
            showMatch = ! showMatch;
            // Showing the match brings up the reference too; hiding it leaves the reference as it
            // is.
            showRef = showRef || showMatch;
        }
        else if (f.amount.contains (p))
        {
            amountDrag = true;
            amountStartY = e.position.y;
            amountStart = matchAmount;
        }
        else if (f.apply.contains (p))
        {
            const auto proposal = matchProposal();

            if (! proposal.empty() && onApplyMatch)
                onApplyMatch (proposal);

            showMatch = false;
        }
        else if (l.outputCell.contains (p))
        {
            outputDrag = true;
            outputStartY = e.position.y;
            outputStart = outputDb;
        }
        else if (l.scaleCell.contains (p))
        {
            scaleStartY = e.position.y;
            scaleOrig.clear();

            // Notes the gains of the enabled bands that have one, as the base for applyScale.
            // Bypassed bands keep their gain during the drag.
            for (const auto& b : bands)
                if (b.enabled && bandHasGain (b.shape))
                    scaleOrig.add ({ b.id, b.gain });

            scaleDrag = true;
            scale = 1.0;
        }

        repaint();
        return;
    }

    if (const auto agent = layoutAgentLine(); ! agent.undo.isEmpty() && agent.undo.contains (p))
    {
        if (onAgentUndo)
            onAgentUndo();

        repaint();
        return;
    }

    if (const auto si = selectedIndex(); si >= 0 && readoutsFit())
    {
        const auto& b = bands.getReference (si);
        const auto r = layoutReadout (b, true);

        if (bandHasGain (b.shape) && r.secondRow.contains (p))
        {
            cellDrag = 1;
            cellStartY = e.position.y;
            cellStart = b.gain;
            repaint();
            return;
        }

        if (! r.soloCell.isEmpty() && r.soloCell.contains (p))
        {
            // No drag flag is set here, so mouseUp falls through to its last branch and ends the
            // audition on release.
            if (onSolo)
                armSolo (b.id);

            repaint();
            return;
        }

        if (! r.slopeCell.isEmpty() && r.slopeCell.contains (p))
        {
            cycleSlope (b.id);
            repaint();
            return;
        }
    }

    if (const auto i = hitNode (e.position); i >= 0)
    {
        const auto id = bands.getReference (i).id;
        // The selection holds the id, while dragIndex further down holds the array position.
        selected = id;
        takeOver (id);

        if (onSelect)
            onSelect (id);

        if (popup)
        {
            showBandMenu (i, e.getScreenPosition());
        }
        else
        {
            if (e.mods.isCommandDown() && onSolo)
                armSolo (id);

            dragIndex = i;
            dragMoved = false;
        }

        repaint();
        return;
    }

    if (! popup)
    {
        if (l.plot.contains (p))
        {
            // The first click of a double click has armed the hold toggle; raising the count here
            // cancels it. While the hold is on, a single click anywhere in the plot releases it,
            // not just one on the spectrum.
            if (e.getNumberOfClicks() >= 2)
                ++clickGeneration;
            else if ((clickOnSpectrum (e.position) || frozen) && ! hideSpectrum)
                armFreezeToggle();
        }

        selected = -1;

        if (onSelect)
            onSelect (-1);
    }

    repaint();
}

// The branches stand in the same order as in mouseUp, so the drag that runs is also the one that
// is closed.
void EqGraph::mouseDrag (const juce::MouseEvent& e)
{
    hover = e.position;
    const auto y = e.position.y;

    if (outputDrag)
    {
        // Ten pixels make one dB: from 0 dB, 25 px up gives +2.5 dB.
        outputDb = juce::jlimit (-12.0, 12.0, outputStart + (double) (outputStartY - y) / 10.0);

        if (onOutput)
            onOutput (outputDb, false);
    }
    else if (scaleDrag)
    {
        // Starts at 1.0 with each press: 75 px up gives 1.5, and 150 px down gives 0, which
        // flattens the noted bands.
        scale = juce::jlimit (0.0, 2.0, 1.0 + (double) (scaleStartY - y) / 150.0);
        applyScale (false);
    }
    else if (amountDrag)
    {
        matchAmount = juce::jlimit (0.0, 1.5, amountStart + (double) (amountStartY - y) / 150.0);
    }
    else if (cellDrag != 0)
    {
        updateCellDrag (e, false);
    }
    else if (juce::isPositiveAndBelow (dragIndex, bands.size()))
    {
        auto& b = bands.getReference (dragIndex);
        auto f = juce::jlimit (20.0, 20000.0, xToFreq (e.position.x));

        if (e.mods.isShiftDown())
        {
            // Shift snaps to the nearest semitone, counted with A at 440 Hz as note 69: 450 Hz is
            // note 69.39 and goes to 440 Hz. The second clamp is needed because rounding can leave
            // the range: 20 Hz is note 15.49, which rounds to 15 or about 19.4 Hz.
            const auto n = std::round (69.0 + 12.0 * std::log2 (f / 440.0));
            f = juce::jlimit (20.0, 20000.0, 440.0 * std::pow (2.0, (n - 69.0) / 12.0));
        }

        b.freq = f;

        // Shapes without a gain move sideways only; their stored gain is sent along unchanged.
        if (bandHasGain (b.shape))
            b.gain = juce::jlimit (-12.0, 12.0, yToGain (y));

        // Tells a drag from a plain click, so that mouseUp commits a move only if there was one.
        dragMoved = true;

        if (onMove)
            onMove (b.id, b.freq, b.gain, false);

        if (soloBand == b.id && onSolo)
            onSolo (b.id, b.freq, b.q, true);
    }

    repaint();
}

void EqGraph::mouseUp (const juce::MouseEvent& e)
{
    if (outputDrag)
    {
        outputDrag = false;

        if (onOutput)
            onOutput (outputDb, true);
    }
    else if (scaleDrag)
    {
        // The commit has to come before the reset: with scale back at 1.0 it would restore the old
        // gains, and with the list cleared it would send nothing.
        applyScale (true);
        scaleDrag = false;
        scale = 1.0;
        scaleOrig.clear();
    }
    else if (amountDrag)
    {
        amountDrag = false;
    }
    else if (cellDrag != 0)
    {
        updateCellDrag (e, true);
        // Cleared after the commit, because updateCellDrag chooses the value to write by it.
        cellDrag = 0;
    }
    else
    {
        if (juce::isPositiveAndBelow (dragIndex, bands.size()) && dragMoved && onMove)
        {
            const auto& b = bands.getReference (dragIndex);
            onMove (b.id, b.freq, b.gain, true);
        }

        dragIndex = -1;
        dragMoved = false;
        endSolo();
    }

    repaint();
}

// Outside the foot a zoom callback takes the double click whole. Without one it resets the
// selected card's gain, removes the node under the mouse, or adds a band in the free plot while
// there are fewer than maxBands. In the foot it resets Q to 1.0 or the output to 0 dB.
void EqGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.position.roundToInt();
    const auto l = layout();

    if (! l.foot.contains (p))
    {
        if (onZoom)
        {
            onZoom();
            return;
        }

        if (const auto si = selectedIndex(); si >= 0 && readoutsFit())
        {
            auto& b = bands.getReference (si);
            const auto r = layoutReadout (b, true);

            if (r.secondRow.contains (p))
            {
                if (bandHasGain (b.shape))
                {
                    b.gain = 0.0;

                    if (onMove)
                        onMove (b.id, b.freq, 0.0, true);

                    repaint();
                    return;
                }

                // The row holds the slope cell, whose presses have already been handled by
                // mouseDown; returning keeps the double click from removing or adding a band
                // beneath the card.
                if (! r.slopeCell.isEmpty())
                    return;
            }
        }

        if (const auto i = hitNode (e.position); i >= 0)
        {
            if (onRemove)
                onRemove (bands.getReference (i).id);
        }
        else if (bands.size() < maxBands && onAdd && l.plot.contains (p))
        {
            onAdd (juce::jlimit (20.0, 20000.0, xToFreq (e.position.x)), juce::jlimit (-12.0, 12.0, yToGain (e.position.y)));
        }

        return;
    }

    if (l.qCell.contains (p))
    {
        if (const auto si = selectedIndex(); si >= 0 && hasQ (bands.getReference (si)))
        {
            auto& b = bands.getReference (si);
            b.q = 1.0;

            if (onQ)
                onQ (b.id, 1.0, true);

            repaint();
        }
    }
    else if (l.outputCell.contains (p))
    {
        outputDb = 0.0;

        if (onOutput)
            onOutput (0.0, true);

        repaint();
    }
}

// Changes the Q of the node under the mouse, or of the selected band over the Q cell. With no such
// band the wheel goes to the base class, so that a parent can scroll.
void EqGraph::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = e.position.roundToInt();
    const auto l = layout();
    int index = -1;

    if (l.plot.contains (p))
        index = hitNode (e.position);
    else if (l.qCell.contains (p))
        index = selectedIndex();

    if (index < 0)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    auto& b = bands.getReference (index);

    if (! hasQ (b))
        return;

    // A ratio per step, so equal turns up and down cancel out: a delta of 0.1 multiplies Q by
    // about 1.22.
    b.q = juce::jlimit (0.1, 40.0, b.q * std::exp (2.0 * (double) wheel.deltaY));

    if (onQ)
        onQ (b.id, b.q, false);

    if (soloBand == b.id && onSolo)
        onSolo (b.id, b.freq, b.q, true);

    repaint();
}

// A face hidden during an audition may get no mouseUp, so the audition is ended here.
void EqGraph::visibilityChanged()
{
    if (! isVisible())
        endSolo();
}

void EqGraph::parentHierarchyChanged()
{
    // isShowing also takes the parents into account, so this covers removal from the window, where
    // the face's own visible flag stays set.
    if (! isShowing())
        endSolo();
}

}
