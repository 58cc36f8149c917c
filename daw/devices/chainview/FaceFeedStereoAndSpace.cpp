// The live feed of the modulation, tone, stereo, return and spectrogram faces: each face gets
// the device's current parameters from the chain entry (read through the face feed's key
// readers, so that a value that is not finite reads as the key's default) and the chain
// engine's read-outs of its occurrence (rows of slots, with the defaults beyond them), the
// utility and the width naming the scope the engine captures next, and the spectrogram the
// columns its meter added since the last feed.
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/FaceFeed.h"

#include "daw/devices/ImagerSpec.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainDesign.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/faces/AutoFilterFaceGraph.h"
#include "daw/devices/faces/BandWidthGraph.h"
#include "daw/devices/faces/ChorusFaceGraph.h"
#include "daw/devices/faces/DelayFaceGraph.h"
#include "daw/devices/faces/FlangerFaceGraph.h"
#include "daw/devices/faces/ImagerGraph.h"
#include "daw/devices/faces/IrFaceGraph.h"
#include "daw/devices/faces/MatchEqGraph.h"
#include "daw/devices/faces/RevFaceGraph.h"
#include "daw/devices/faces/SpectrogramGraph.h"
#include "daw/devices/faces/TiltGraph.h"
#include "daw/devices/faces/UtilityGraph.h"
#include "daw/devices/faces/WidthGraph.h"
#include "daw/mixer/LiveMeters.h"

#include <cmath>

namespace face_feed_stereo_detail
{
    // Relaxed loads make each slot whole by itself but set no order between slots, so the values
    // of one feed may stem from different engine updates.
    constexpr auto relaxed = std::memory_order_relaxed;

    /** Slot `occ` of an engine row, or `beyond` for an occurrence outside the row. */
    template <typename Row, typename Value>
    Value rowAt (const Row& row, int occ, Value beyond)
    {
        // The range test runs before the index, so a negative occurrence or one equal to
        // row.size() yields `beyond`. Value is deduced from that default: 0.0 reads the slot as a
        // double, 0.0f as a float.
        return occ >= 0 && occ < (int) row.size() ? (Value) row[(size_t) occ].load (relaxed) : beyond;
    }

    /** Band `band` of slot `occ` of an engine row of pairs or triples, or `beyond`. */
    template <typename Row>
    float rowAt (const Row& row, int occ, size_t band, float beyond)
    {
        // Only the occurrence is tested here; the caller must keep `band` inside the inner array.
        return occ >= 0 && occ < (int) row.size() ? row[(size_t) occ][band].load (relaxed) : beyond;
    }

    /** Sets the field and answers true when the value differs: by more than the tolerance
        where one is given, else at all. */
    template <typename T>
    bool take (T& field, T value, double tolerance = 0.0)
    {
        // Within the tolerance the field keeps its old value, so slow drift is measured from the
        // last value taken and still gets through once it adds up. A NaN equals nothing, so it
        // would count as a change on each call.
        if (tolerance > 0.0 ? std::abs ((double) field - (double) value) <= tolerance : field == value)
            return false;

        field = value;
        return true;
    }

    /** A scope ring of 256 interleaved left and right samples, split into its two channels. */
    template <typename Ring>
    void splitScope (const Ring& ring, float* left, float* right)
    {
        // Pair i sits at 2i and 2i + 1, so the ring must hold 512 values (the last pair is 510 and
        // 511) and both targets 256.
        for (size_t i = 0; i < 256; ++i)
        {
            left[i] = ring[2 * i].load (relaxed);
            right[i] = ring[2 * i + 1].load (relaxed);
        }
    }

    /** The band a band-width device names by its word, in Hz: "sub" 20-60 ... "air"
        8000-20000; any other word counts as "presence" (2000-4000). */
    void bandEdges (const juce::String& band, double& lo, double& hi)
    {
        int index = bandwidthspec::labelIndex (band);

        if (index < 0)
            index = 5;

        // A band reaches from its own edge to the next one, so the edge table needs one entry more
        // than there are bands; index 5 takes edges 5 and 6.
        lo = bandwidthspec::kEdgesHz[index];
        hi = bandwidthspec::kEdgesHz[index + 1];
    }

    /** The convolution's impulse-response choice as the engine reads it; a number that is not
        finite reads as the default space. */
    juce::String irModeOf (const juce::var& entry)
    {
        const auto ir = facefeed::child (entry, "ir");

        // Only a double can be infinite or NaN. It is swapped for an empty var, which takes the
        // same path as an entry without the key.
        if (ir.isDouble() && ! std::isfinite ((double) ir))
            return DeviceChain::irModeFrom (juce::var());

        return DeviceChain::irModeFrom (ir);
    }
}

float DeviceChainView::DeviceBox::wetIn (const juce::Array<juce::var>& entries) const
{
    // wetIn and wetOut each do their own lookup and keep one half of it, so the two levels a face
    // gets come from two separate reads.
    return DeviceChainView::wetInsertLevels (entries, type, occurrence, view.getHost().getMonitor()).inDb;
}

float DeviceChainView::DeviceBox::wetOut (const juce::Array<juce::var>& entries) const
{
    return DeviceChainView::wetInsertLevels (entries, type, occurrence, view.getHost().getMonitor()).wetDb;
}

// The type word picks one branch, which casts the face, copies parameters and then live values.
// The answer says whether the type has a branch here, not whether something was drawn: a missing
// face or one of another class also returns true. Faces are compared field by field where a
// repaint would otherwise follow each feed.
bool DeviceChainView::DeviceBox::feedStereoAndSpace (const juce::var& entry, const juce::Array<juce::var>& entries,
                                                     const juce::Array<float>& spectrum)
{
    using namespace face_feed_stereo_detail;
    using namespace devicegraphs;
    using facefeed::real;
    using facefeed::number;
    using facefeed::flag;

    auto& monitor = view.getHost().getMonitor();
    const int o = occurrence;
    const bool enabled = flag (entry, "enabled", true);
    // A rate of zero or less counts as not known; the branches that test for it leave the face on
    // the rate it had.
    const double engineRate = monitor.sampleRate;
    // Without a tempo callback the faces are given 0 as their tempo.
    const double bpm = view.currentBpm != nullptr ? view.currentBpm() : 0.0;

    if (type == "chorus")
    {
        auto* f = dynamic_cast<ChorusFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        // Rounded and clamped while still a double, because casting a double outside the range of
        // int is undefined: 2.6 becomes 3 and 1e12 becomes 1000.
        f->setParams ((int) juce::jlimit (-1000.0, 1000.0, std::round (number (entry, "mode", 0.0))), real (entry, "stereo", 1.0f), enabled);
        // Beyond the rows the face sees silence (-120 dB) and a correlation of 1, which is what
        // two identical channels give.
        f->setLive (rowAt (monitor.chorusTime, o, 0.0), rowAt (monitor.chorusWetDb, o, -120.0f), rowAt (monitor.chorusInDb, o, -120.0f),
                    rowAt (monitor.chorusOutDb, o, -120.0f), rowAt (monitor.chorusCorr, o, 1.0f));
        return true;
    }

    if (type == "flanger")
    {
        auto* f = dynamic_cast<FlangerFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        // The face keeps its depth and delay while they are dragged on it.
        const auto before = std::make_tuple (f->rateHz, f->depth, f->delayMs, f->feedback, f->mix, f->stereoDeg, f->enabled);
        f->setParams (real (entry, "rate_hz", 0.5f), real (entry, "depth", 0.6f), real (entry, "delay_ms", 3.0f),
                      real (entry, "feedback", 0.0f), real (entry, "mix", 0.5f), real (entry, "stereo_deg", 0.0f), enabled);

        // This compares the face's own fields before and after setParams, so a value the face held
        // on to during a drag is no change and asks for no repaint.
        if (before != std::make_tuple (f->rateHz, f->depth, f->delayMs, f->feedback, f->mix, f->stereoDeg, f->enabled))
            f->repaint();

        // Tempo and rate are stored after the comparison, so a change in them alone requests no
        // repaint here.
        f->tempoBpm = bpm;

        if (engineRate > 0.0)
            f->sampleRate = engineRate;

        f->setLive (rowAt (monitor.flangerPhase, o, 0.0f), rowAt (monitor.flangerWetDb, o, -120.0f));
        return true;
    }

    if (type == "auto_filter")
    {
        auto* f = dynamic_cast<AutoFilterFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        using facefeed::whole;
        // Switches kept as numbers are cut at a threshold: lfo_sync counts as on only above 0.5,
        // so exactly 0.5 is off. The key stem is passed on merely as present or absent.
        f->setParams (whole (entry, "filter_type", 0), whole (entry, "slope_db_oct", 12), number (entry, "cutoff_hz", 1000.0),
                      number (entry, "resonance", 0.3), number (entry, "lfo_amount_oct", 1.0), whole (entry, "lfo_shape", 0),
                      number (entry, "lfo_sync", 0.0) > 0.5, number (entry, "lfo_rate_hz", 0.5), whole (entry, "lfo_rate_note", 8),
                      number (entry, "lfo_phase_deg", 0.0), number (entry, "lfo_stereo_deg", 0.0),
                      number (entry, "env_amount_oct", 0.0), number (entry, "mix", 1.0),
                      facefeed::word (entry, "key_stem_id").isNotEmpty(), enabled);
        f->tempoBpm = bpm;

        if (engineRate > 0.0)
            f->sampleRate = engineRate;

        // Both cutoff read-outs fall back to 1000 Hz, the same default as cutoff_hz above.
        f->setLive (rowAt (monitor.afCutoffHz, o, 0, 1000.0f), rowAt (monitor.afCutoffHz, o, 1, 1000.0f), rowAt (monitor.afPhase, o, 0.0f),
                    rowAt (monitor.afEnv, o, 0.0f), rowAt (monitor.afInDb, o, -120.0f));
        return true;
    }

    if (type == "tilt")
    {
        auto* f = dynamic_cast<TiltGraph*> (face.get());

        if (f == nullptr)
            return true;

        // Changes are gathered in one flag, so several of them in one feed cost a single repaint.
        bool changed = false;

        // The face keeps its rate unless the engine reports more than 8000 Hz and differs by over
        // 0.5 Hz: 48000.3 after 48000 is ignored, 44100 is taken.
        if (engineRate > 8000.0 && std::abs (engineRate - f->sampleRate) > 0.5)
            changed = take (f->sampleRate, engineRate);

        const double tilt = real (entry, "tilt_db", 0.0f), pivot = real (entry, "pivot_hz", 1000.0f);

        // While a zone of the graph is dragged, the entry must not pull the handle back, so tilt,
        // pivot and the enabled state all wait until the drag ends. Differences under 1.0e-4 count
        // as none.
        if (f->dragZone == TiltGraph::none
            && (std::abs (tilt - f->tiltDb) >= 1.0e-4 || std::abs (pivot - f->pivotHz) >= 1.0e-4 || enabled != f->enabled))
        {
            f->tiltDb = tilt;
            f->pivotHz = pivot;
            f->enabled = enabled;
            changed = true;
        }

        // Output gain is outside the drag test and follows the entry even during a drag.
        if (const double output = real (entry, "output_db", 0.0f); std::abs (output - f->outputDb) >= 1.0e-4)
        {
            f->outputDb = output;
            changed = true;
        }

        // The arrays are compared by content, so an unchanged spectrum triggers no repaint.
        if (f->spectrum != spectrum)
        {
            f->spectrum = spectrum;
            changed = true;
        }

        if (changed)
            f->repaint();

        return true;
    }

    if (type == "match_eq")
    {
        auto* f = dynamic_cast<MatchEqGraph*> (face.get());

        if (f == nullptr)
            return true;

        juce::Array<MatchEqGraph::Band> bands;

        // An entry without a band list leaves `bands` empty, which then clears the bands of a face
        // that still had some. A band lacking a key gets 1000 Hz, 0 dB or a q of 0.7.
        if (const auto* list = facefeed::child (entry, "bands").getArray())
            for (const auto& b : *list)
                bands.add ({ real (b, "freq_hz", 1000.0f), real (b, "gain_db", 0.0f), real (b, "q", 0.7f) });

        // Comparing the sizes first keeps the loop inside both arrays, since it stops as soon as
        // `same` is false.
        bool same = bands.size() == f->bands.size() && enabled == f->enabled;

        for (int i = 0; same && i < bands.size(); ++i)
            same = bands[i].freq == f->bands[i].freq && bands[i].gain == f->bands[i].gain && bands[i].q == f->bands[i].q;

        // The bands go in only on a difference, whereas the spectrum behind them is handed over on
        // each feed.
        if (! same)
            f->setBands (bands, enabled);

        f->setBackdrop (spectrum);
        return true;
    }

    if (type == "band_width")
    {
        auto* f = dynamic_cast<BandWidthGraph*> (face.get());

        if (f == nullptr)
            return true;

        // Taken into its own variable first: inside the || below, a changed enabled state would
        // skip this call and leave the new width unstored.
        const bool widthChanged = take (f->width, (double) real (entry, "width", 1.0f));

        if (take (f->enabled, enabled) || widthChanged)
            f->repaint();

        static const juce::String presence ("presence");   // made once: the feed allocates nothing
        const auto band = facefeed::word (entry, "band", presence);
        double lo = real (entry, "lo_hz", 0.0f), hi = real (entry, "hi_hz", 0.0f);

        // The two edges count only as a pair. With lo_hz at 300 and no hi_hz, hi reads as 0 and
        // both are replaced by the edges of the named band, 2000 and 4000 for "presence".
        if (lo <= 0.0 || hi <= 0.0)
            bandEdges (band, lo, hi);

        f->setBand (band, lo, hi);

        if (engineRate > 0.0 && take (f->sampleRate, engineRate))
            f->repaint();

        // Unlike rowAt, an occurrence past the last slot is clamped and shows the scope and
        // correlation of that last slot.
        const int slot = juce::jlimit (0, monitorchain::kMaxBandWidth - 1, o);
        // Stack buffers avoid an allocation per feed; they live only until this branch returns.
        float left[256], right[256];
        splitScope (monitor.bwScope[slot], left, right);
        f->setGonio (left, right, 256, monitor.bwCorr[(size_t) slot].load (relaxed));

        // The box's band selector, when it has one (its combo).
        if (keyCombo != nullptr)
        {
            // "custom" is shown as text with nothing selected, instead of as an item. Changes to
            // the combo go without notification, so following the entry is not mistaken for a
            // choice by the user.
            if (band == "custom")
            {
                if (keyCombo->getSelectedItemIndex() >= 0)
                    keyCombo->setSelectedItemIndex (-1, juce::dontSendNotification);

                keyCombo->setTextWhenNothingSelected ("custom");
            }
            else if (keyCombo->getText() != band)
            {
                // If no item carries the band's word, the selection stays as it was.
                for (int i = 0; i < keyCombo->getNumItems(); ++i)
                    if (keyCombo->getItemText (i) == band)
                    {
                        keyCombo->setSelectedItemIndex (i, juce::dontSendNotification);
                        break;
                    }
            }
        }

        f->setBackdrop (spectrum);
        return true;
    }

    if (type == "utility")
    {
        auto* f = dynamic_cast<UtilityGraph*> (face.get());

        if (f == nullptr)
            return true;

        // Written without comparing, because this branch ends in a repaint on each feed anyway.
        f->gainDb = real (entry, "gain_db", 0.0f);
        f->mono = flag (entry, "mono", false);
        f->invertLeft = flag (entry, "invert_left", false);
        f->invertRight = flag (entry, "invert_right", false);
        f->bassMono = flag (entry, "bass_mono", false);
        f->dcFilter = flag (entry, "dc_filter", false);
        f->enabled = enabled;

        // Slots 0 and 1 of each row form a pair: first the two input levels, then the two output
        // levels.
        f->setLevels (rowAt (monitor.utilInDb, o, 0, -120.0f), rowAt (monitor.utilInDb, o, 1, -120.0f),
                      rowAt (monitor.utilOutDb, o, 0, -120.0f), rowAt (monitor.utilOutDb, o, 1, -120.0f));
        f->setCorr (rowAt (monitor.utilCorr, o, 1.0f));

        // The engine captures this utility's scope next (the last fed utility wins).
        monitor.utilScopeSource.store (o, relaxed);
        // All utilities share one scope buffer, and it is read right after its source was named,
        // so it may still hold samples captured for the source of an earlier feed.
        splitScope (monitor.utilScope, f->scopeLeft, f->scopeRight);
        f->scopeCount = UtilityGraph::scopePoints;
        f->repaint();
        return true;
    }

    if (type == "width")
    {
        auto* f = dynamic_cast<WidthGraph*> (face.get());

        if (f == nullptr)
            return true;

        bool changed = take (f->enabled, enabled);
        // take stands left of the || so that it runs even when something has changed already; the
        // other way round, later fields would keep stale values.
        changed = take (f->width, (double) real (entry, "width", 1.0f)) || changed;
        changed = take (f->stereoize, flag (entry, "stereoize", false)) || changed;
        changed = take (f->stereoizeMs, (double) real (entry, "stereoize_ms", 6.0f)) || changed;

        // The phase warning: on below 0 and held for 18 feeds, then off once above 0.1.
        const float c = rowAt (monitor.widthCorr, o, 1.0f);
        changed = take (f->corr, c) || changed;

        // Each feed below 0 lights the warning and refills the hold. After one feed at -0.2, feeds
        // at 0.5 count 18 down to 0 and the light goes out on the 18th; at 0.05 the hold also runs
        // out, but the light stays until a feed exceeds 0.1.
        if (c < 0.0f)
        {
            changed = take (f->phaseLit, true) || changed;
            f->phaseHold = 18;
        }
        else
        {
            if (f->phaseHold > 0)
                --f->phaseHold;

            if (f->phaseHold == 0 && c > 0.1f)
                changed = take (f->phaseLit, false) || changed;
        }

        if (changed)
            f->repaint();

        // One capture serves all width devices too: the last one fed names the source.
        monitor.widthScopeSource.store (o, relaxed);
        float left[256], right[256];
        splitScope (monitor.widthScope, left, right);
        f->setGonio (left, right, 256);

        // The input rings, oldest first from the write position, into this thread's scratch
        // buffers (sized once, so that the feed does not allocate per tick).
        constexpr int ringPairs = 2048;
        static thread_local std::vector<float> inL, inR;

        // Testing inL alone is enough, as both buffers are sized together. Each width face fed on
        // this thread overwrites the same two.
        if ((int) inL.size() != ringPairs)
        {
            inL.assign ((size_t) ringPairs, 0.0f);
            inR.assign ((size_t) ringPairs, 0.0f);
        }

        // The % operator keeps the sign of its left side, so the sum and second % bring any index
        // into 0 to 2047: -1 becomes 2047 and 5000 becomes 904.
        const int start = ((monitor.widthInputIndex.load (relaxed) % ringPairs) + ringPairs) % ringPairs;

        for (int k = 0; k < ringPairs; ++k)
        {
            // The pair at the write position is the next to be overwritten and thus the oldest.
            // With start at 2047, k = 0 reads pair 2047 and k = 1 wraps to pair 0.
            const auto at = (size_t) ((start + k) % ringPairs);
            inL[(size_t) k] = monitor.widthInput[2 * at].load (relaxed);
            inR[(size_t) k] = monitor.widthInput[2 * at + 1].load (relaxed);
        }

        // The pointers lead to the shared scratch buffers, whose contents last only until the next
        // width face is fed.
        f->setInput (inL.data(), inR.data(), ringPairs, engineRate);
        return true;
    }

    if (type == "imager")
    {
        auto* f = dynamic_cast<ImagerGraph*> (face.get());

        if (f == nullptr)
            return true;

        f->setParams (real (entry, "width_low", 1.0f), real (entry, "width_mid", 1.0f), real (entry, "width_high", 1.0f), enabled);
        // Starting values for the crossovers, which stand unless the call below replaces them.
        double lo = 150.0, hi = 2000.0;
        imagerspec::crossovers (entry, lo, hi);
        f->setCrossovers (lo, hi);
        // One correlation for each of the three bands, in the order of the widths above: low, mid,
        // high.
        const float corr[3] { rowAt (monitor.imagerCorr, o, 0, 1.0f), rowAt (monitor.imagerCorr, o, 1, 1.0f),
                              rowAt (monitor.imagerCorr, o, 2, 1.0f) };
        f->setCorr (corr);
        f->setBackdrop (spectrum);
        return true;
    }

    if (type == "return_delay")
    {
        auto* f = dynamic_cast<DelayFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        // ping_pong is on from 0.5 upwards, so here exactly 0.5 counts as on.
        f->setParams (real (entry, "delay_ms", 250.0f), real (entry, "feedback", 0.25f), real (entry, "tone", 0.5f),
                      real (entry, "mix", 1.0f), enabled, number (entry, "ping_pong", 0.0) >= 0.5);
        // The tolerance keeps rounding noise in the tempo from causing repaints: 120.0000005 after
        // 120 is ignored.
        bool changed = take (f->tempoBpm, bpm, 1.0e-6);

        if (engineRate > 0.0)
            changed = take (f->sampleRate, engineRate) || changed;

        if (changed)
            f->repaint();

        f->setLive (wetIn (entries), wetOut (entries));
        return true;
    }

    if (type == "return_reverb")
    {
        auto* f = dynamic_cast<RevFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        f->setBackdrop (spectrum);
        f->setParams (real (entry, "decay_s", 1.8f), real (entry, "pre_delay_ms", 20.0f), real (entry, "tone", 0.5f),
                      real (entry, "mix", 1.0f), enabled);
        // Handed over as it is, zero included, without the test the delay branch makes.
        f->setSampleRate (engineRate);
        f->setLive (wetIn (entries), wetOut (entries));
        return true;
    }

    if (type == "return_convolution")
    {
        auto* f = dynamic_cast<IrFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        bool changed = false;

        // A handle of 0 means none is held. During a drag the face's own decay, pre-delay and tone
        // stand, while the enabled state below still follows the entry.
        if (f->dragHandle == 0)
        {
            changed = take (f->decayS, (double) real (entry, "decay_s", 2.0f)) || changed;
            changed = take (f->preDelayMs, (double) real (entry, "pre_delay_ms", 10.0f)) || changed;
            changed = take (f->tone, (double) real (entry, "tone", 0.5f)) || changed;
        }

        changed = take (f->enabled, enabled) || changed;

        if (changed)
            f->repaint();

        f->setMode (irModeOf (entry));

        if (engineRate > 0.0 && take (f->sampleRate, engineRate))
            f->repaint();

        f->setLive (wetIn (entries), wetOut (entries));
        return true;
    }

    if (type == "spectrogram")
    {
        auto* f = dynamic_cast<SpectrogramGraph*> (face.get());

        if (f == nullptr)
            return true;

        // Switched back on: the picture starts empty and the stream is read from its start.
        const bool on = powerButton.getToggleState();

        // Only the step from off to on qualifies; a device that stays on keeps its picture and its
        // place in the stream. The state comes from the power button, not from the entry.
        if (on != spectrogramOn && on)
        {
            f->reset();
            spectrogramCursor = 0;
        }

        // Stored after the comparison above, which needs the state of the previous feed.
        spectrogramOn = on;

        if (take (f->enabled, on))
            f->repaint();

        // Leaving before the read keeps the cursor where it was, so reading resumes from that
        // position once the face runs again.
        if (! on || f->frozen)
            return true;

        const auto& host = view.getHost();
        // The cursor is the position reached in the meter's stream, and the call answers with the
        // new one. A smaller answer can only mean that the count began again.
        auto p = host.readSpectrogram (o, spectrogramCursor, spectrogramColumns, f->enhanced, &spectrogramColumnTimes);

        if (p < spectrogramCursor)
        {
            // The meter restarted: what the face holds belongs to the old stream.
            f->reset();
            // With the cursor at 0, the next feed reads the new stream from its beginning.
            p = 0;
        }

        if (p != spectrogramCursor)
        {
            // Columns lie one after another, kSpecBins values each; the integer division drops an
            // incomplete last one.
            const int n = (int) (spectrogramColumns.size() / (size_t) LiveMeters::kSpecBins);

            if (n >= 1)
            {
                // Each column starts without a bar, so those with no known song position stay
                // unmarked.
                spectrogramBars.assign ((size_t) n, SpectrogramGraph::kNoBar);
                spectrogramBeats.assign ((size_t) n, 0.0f);

                // Times are used only when there is exactly one per column; otherwise none of the
                // columns gets a bar.
                if (view.barBeatOf != nullptr && (int) spectrogramColumnTimes.size() == n)
                    for (size_t j = 0; j < (size_t) n; ++j)
                        if (const double t = spectrogramColumnTimes[j]; t >= 0.0)
                        {
                            // Reached only for times from 0 up; a negative time leaves the column
                            // at kNoBar.
                            const auto [bar, beat] = view.barBeatOf (t);
                            spectrogramBars[j] = bar;
                            spectrogramBeats[j] = (float) beat;
                        }

                f->appendColumns (spectrogramColumns.data(), n, spectrogramBars.data(), spectrogramBeats.data());
            }
        }

        spectrogramCursor = p;

        const int rows = host.readBandHistory (o, spectrogramBandRows, spectrogramSecondRows);
        // Preset to silence, so that means left unwritten cannot count as heard below.
        double means[8] { -120.0, -120.0, -120.0, -120.0, -120.0, -120.0, -120.0, -120.0 };
        const double tilt = LiveMeters::bandTiltOfRows (spectrogramBandRows.data(), rows, 4, means);
        bool heard = false;

        for (const auto m : means)
            heard = heard || m > -90.0;

        // The tilt is marked valid only if there are rows and at least one band averages above -90
        // dB; eight means of -120 give false, since a tilt of silence says nothing.
        f->setBandTilt ((float) tilt, rows > 0 && heard);

        // The history goes to the face only while the bands are the view shown underneath.
        if (rows > 0 && f->under == SpectrogramGraph::Under::bands)
            f->setBandHistory (spectrogramBandRows.data(), spectrogramSecondRows.data(), rows);

        return true;
    }

    // No branch matched, so the caller learns that this feed does not handle the type.
    return false;
}
