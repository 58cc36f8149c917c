// The live feed of a device box's face: the common steps of one feed (the fed mark, the
// entry looked up, the branch by type) and the feeds of the dynamics and colour faces. Every
// key goes through the feed's key readers, so a missing key, a missing entry and a number that
// is not finite all read as the key's default. The engine's rows are read without a lock; an
// occurrence outside a row reads the row's default. Nothing here allocates once the faces
// have their histories.
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/FaceFeed.h"

#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/faces/ClipFaceGraph.h"
#include "daw/devices/faces/CompGraph.h"
#include "daw/devices/faces/DeessGraph.h"
#include "daw/devices/faces/DuckFaceGraph.h"
#include "daw/devices/faces/GateGraph.h"
#include "daw/devices/faces/LimiterGraph.h"
#include "daw/devices/faces/MbFaceGraph.h"
#include "daw/devices/faces/OdFaceGraph.h"
#include "daw/devices/faces/OttFaceGraph.h"
#include "daw/devices/faces/SatDialFaceGraph.h"
#include "daw/devices/faces/SatFaceGraph.h"
#include "daw/devices/faces/TransientGraph.h"

#include <array>
#include <atomic>
#include <cmath>

namespace face_feed_dynamics_detail
{
    // The keys, held for the program's life so that reading them never touches the string pool's
    // free list.
    namespace key
    {
        // Identifiers compare by their pooled string, so a lookup with one of these is a pointer
        // comparison for each property.
        const juce::Identifier enabled { "enabled" }, channel { "channel" }, thresholdDb { "threshold_db" }, ratio { "ratio" },
            makeupDb { "makeup_db" }, up { "up" }, crossLo { "crossover_lo_hz" }, crossHi { "crossover_hi_hz" },
            curve { "curve" }, driveDb { "drive_db" }, mix { "mix" }, outputDb { "output_db" }, ceilingDbtp { "ceiling_dbtp" },
            targetLufs { "target_lufs_i" }, style { "style" }, hysteresisDb { "hysteresis_db" }, rangeDb { "range_db" },
            character { "character" }, freqHz { "freq_hz" }, wide { "wide" }, mode { "mode" }, clipPct { "clip_pct" },
            softness { "softness" }, oversample { "oversample" }, attackDb { "attack_db" }, sustainDb { "sustain_db" },
            down { "down" }, thresholdPct { "threshold_pct" }, gainDb { "gain_db" }, depth { "depth" }, time { "time" },
            upwardPct { "upward_pct" }, downwardPct { "downward_pct" }, inGainDb { "in_gain_db" }, outGainDb { "out_gain_db" },
            filterOn { "filter_on" }, q { "q" }, tone { "tone" }, length { "length" }, trigger { "trigger" },
            keyStemId { "key_stem_id" };

        // The index here is also the index into a face's bands and into the engine's rows of
        // three, so the order low, mid, high must stay the same in all three places.
        const juce::Identifier bands[3] { "low", "mid", "high" };
    }

    /** The half-prefixed keys a compressor reads for its "mid" and "side" halves. */
    struct HalfKeys
    {
        // Strings rather than identifiers, because facefeed::param takes the whole prefixed key
        // and splits it itself: "mid_ratio" becomes "ratio" inside the nested "mid" object.
        juce::String threshold, ratio, makeup;
    };

    // Both sets are function statics, built on the first call and then handed out by reference, so
    // a feed builds no strings here.
    const HalfKeys& halfKeys (bool side)
    {
        static const HalfKeys mid { "mid_threshold_db", "mid_ratio", "mid_makeup_db" };
        static const HalfKeys sideHalf { "side_threshold_db", "side_ratio", "side_makeup_db" };
        return side ? sideHalf : mid;
    }

    // Relaxed loads keep each number whole but give no order between two of them: a level and a
    // gain read in one feed may stem from different moments of the engine.
    constexpr auto relaxed = std::memory_order_relaxed;

    /** Slot `occurrence` of an engine row, or `fallback` outside the row. */
    template <typename Row>
    float slot (const Row& row, int occurrence, float fallback)
    {
        // The sign is tested first, since a negative occurrence cast to size_t would become a huge
        // index.
        return occurrence >= 0 && occurrence < (int) row.size() ? row[(size_t) occurrence].load (relaxed) : fallback;
    }

    /** Band `band` of slot `occurrence` of a row of three per occurrence. */
    template <typename Row>
    float bandSlot (const Row& row, int occurrence, int band, float fallback)
    {
        // Only the occurrence is checked against the row; the band is not, so callers must pass 0
        // to 2.
        return occurrence >= 0 && occurrence < (int) row.size() ? row[(size_t) occurrence][(size_t) band].load (relaxed) : fallback;
    }

    /** Sets a field; answers whether it changed. */
    template <typename T, typename V>
    bool take (T& field, V value)
    {
        // The value is brought to the field's type before the comparison. A double 0.1 never
        // equals a float 0.1f, so without the cast such a field would count as changed at every
        // feed.
        const auto v = (T) value;

        if (field == v)
            return false;

        field = v;
        return true;
    }

    /** Sets a field unless held; answers whether it changed. */
    template <typename T, typename V>
    bool takeUnlessHeld (T& field, V value, bool held)
    {
        // A held field is neither written nor reported, so the value under the user's hand is not
        // pulled back to the entry's. The first feed after the release takes the entry's value
        // again.
        return ! held && take (field, value);
    }

    /** The face's spectrum backdrop becomes the spectrum, in the storage it already has. */
    void copySpectrum (juce::Array<float>& backdrop, const juce::Array<float>& spectrum)
    {
        // clearQuick keeps the allocated storage where clear would free it, so a spectrum of the
        // same size is copied without a new allocation.
        backdrop.clearQuick();
        backdrop.addArray (spectrum);
    }

    /** The entry holds the key (whatever its value). */
    bool has (const juce::var& entry, const juce::Identifier& name)
    {
        // A var that holds no object gives a null pointer here, which counts as the key being
        // absent.
        const auto* object = entry.getDynamicObject();
        return object != nullptr && object->hasProperty (name);
    }

    /** The overdrive's character: a word ("smooth" 1, "crunchy" 2, "power" 3, any other 0) or
        a number, truncated; 0..3. */
    int overdriveCharacter (const juce::var& entry)
    {
        // The text is told from the number before any conversion. "crunchy" gives 2, while
        // "Crunchy" and the text "2" both give 0, as the words are compared exactly; the numbers
        // 2.9 and 7 give 2 and 3.
        const auto value = facefeed::child (entry, key::character);

        if (value.isString())
        {
            const auto& word = value.toString();
            return word == "smooth" ? 1 : word == "crunchy" ? 2 : word == "power" ? 3 : 0;
        }

        return juce::jlimit (0, 3, facefeed::whole (entry, key::character, 0));
    }
}

// Runs one feed: marks the box as fed, looks up its entry by type and occurrence, and offers it to
// the dynamics and colour faces first. The stereo and space feed runs only when those answer that
// the type is not theirs. A box without a face returns before the mark is set.
void DeviceChainView::DeviceBox::tickGraph (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum)
{
    if (face == nullptr)
        return;

    fedRevision = entryRevision;
    const auto entry = DeviceChainView::findEntry (entries, type, occurrence);

    if (! feedDynamicsAndColour (entry, spectrum))
        feedStereoAndSpace (entry, entries, spectrum);
}

// Answers whether the type belongs here, not whether anything was drawn. Each branch casts the
// face, writes the entry's settings into it, asks for a repaint where its own comparison calls for
// one, and then hands over the engine's live values. A face of another class than the type expects
// also answers true, so such a box is not passed on to the stereo and space feed.
bool DeviceChainView::DeviceBox::feedDynamicsAndColour (const juce::var& entry, const juce::Array<float>& spectrum)
{
    using namespace face_feed_dynamics_detail;
    using namespace devicegraphs;
    using facefeed::flag;
    using facefeed::real;
    using facefeed::whole;

    const auto& m = view.getHost().getMonitor();
    const int occ = occurrence;
    // An entry without the key counts as switched on.
    const bool enabled = flag (entry, key::enabled, true);

    if (type == "mb_comp")
    {
        auto* f = dynamic_cast<MbFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        // Collected with |= and not with a short-circuiting ||, because take also does the
        // writing: skipping a call after the first change would leave the later fields stale.
        bool changed = false;
        std::array<float, 3> levels {}, gains {};

        for (int b = 0; b < 3; ++b)
        {
            // A missing band comes back void, and every read from it then gives its default:
            // threshold -24 dB, ratio 2, makeup 0 dB, up off.
            const auto band = facefeed::child (entry, key::bands[b]);
            auto& fb = f->bands[(size_t) b];
            // Only the threshold of the band being dragged is left alone; the other two bands and
            // this band's other fields still follow the entry.
            changed |= takeUnlessHeld (fb.thresholdDb, real (band, key::thresholdDb, -24.0f), f->dragBand == b);
            changed |= take (fb.ratio, real (band, key::ratio, 2.0f));
            changed |= take (fb.makeupDb, real (band, key::makeupDb, 0.0f));
            changed |= take (fb.up, flag (band, key::up, false));
            levels[(size_t) b] = bandSlot (m.mbLevelDb, occ, b, -120.0f);
            gains[(size_t) b] = bandSlot (m.mbGainDb, occ, b, 0.0f);
        }

        // Drag index 0 is the low crossover and 1 the high one, so moving one does not stop the
        // other from following the entry.
        changed |= takeUnlessHeld (f->loCrossoverHz, real (entry, key::crossLo, 150.0f), f->dragCrossover == 0);
        changed |= takeUnlessHeld (f->hiCrossoverHz, real (entry, key::crossHi, 2000.0f), f->dragCrossover == 1);
        changed |= take (f->enabled, enabled);
        // The backdrop is replaced at every feed but does not count as a change, so a moving
        // spectrum alone asks for no repaint at this point.
        copySpectrum (f->spectrum, spectrum);

        if (changed)
            f->repaint();

        f->addSample (levels, gains);
        return true;
    }

    // This test has to stand before the plain "saturation" branch, which matches the same type and
    // would otherwise take the multiband box and fail its cast.
    if (type == "saturation" && satMultiband)
    {
        auto* f = dynamic_cast<SatFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        bool changed = false;
        // The device's own curve is the default for bands that name none: with curve 2 on the
        // entry, a band without the key shows 2, and a band with curve 5 is limited to 3.
        const int baseCurve = whole (entry, key::curve, 0);
        float levels[3] {};

        for (int b = 0; b < 3; ++b)
        {
            const auto band = facefeed::child (entry, key::bands[b]);
            auto& fb = f->bands[(size_t) b];
            changed |= takeUnlessHeld (fb.drive, real (band, key::driveDb, 0.0f), f->kneeDragBand == b);
            changed |= take (fb.mix, real (band, key::mix, 1.0f));
            changed |= take (fb.output, real (band, key::outputDb, 0.0f));
            changed |= take (fb.character, juce::jlimit (0, 3, whole (band, key::curve, baseCurve)));
            levels[b] = bandSlot (m.satBandDb, occ, b, -120.0f);
        }

        changed |= take (f->mix, real (entry, key::mix, 1.0f));
        changed |= takeUnlessHeld (f->loCrossoverHz, real (entry, key::crossLo, 150.0f), f->crossoverDrag == 0);
        changed |= takeUnlessHeld (f->hiCrossoverHz, real (entry, key::crossHi, 2000.0f), f->crossoverDrag == 1);
        changed |= take (f->enabled, enabled);
        copySpectrum (f->spectrum, spectrum);

        if (changed)
            f->repaint();

        f->setLive (levels, slot (m.satInDb, occ, -120.0f), slot (m.satOutDb, occ, -120.0f));
        return true;
    }

    if (type == "saturation")
    {
        auto* f = dynamic_cast<SatDialFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        // Like take, but with a tolerance: a difference of up to a millionth is neither stored nor
        // reported, so it causes no repaint.
        const auto near = [] (float& field, float value)
        {
            if (std::abs (field - value) <= 1.0e-6f)
                return false;

            field = value;
            return true;
        };

        bool changed = false;

        if (! f->dragging)
            changed |= near (f->drive, real (entry, key::driveDb, 3.0f));

        changed |= near (f->output, real (entry, key::outputDb, 0.0f));
        changed |= near (f->mix, real (entry, key::mix, 1.0f));
        changed |= take (f->character, juce::jlimit (0, 3, whole (entry, key::curve, 0)));
        changed |= take (f->enabled, enabled);

        // The glow follows a rise at once and falls 1.8 dB a feed; once it is below -100 dB the
        // face is repainted for 40 more feeds, then left alone.
        const float v = f->enabled ? slot (m.satInDb, occ, -120.0f) : -120.0f;
        const float g = f->inputLevel;
        // With g at -12 and v at -40 the result is -13.8; with v at -5 it is -5. Once g is under
        // -110 the fall starts from v itself, so the level lands on v instead of creeping on: from
        // -109 with v at -120 it goes to -110.8 and then straight to -120.
        f->inputLevel = juce::jmax (v, (g >= -110.0f ? g : v) - 1.8f);

        if (f->inputLevel > -100.0f)
        {
            f->quietRepaints = 0;
            changed = true;
        }
        else
        {
            // The counter runs from 0 to 39 over the 40 closing repaints. A level falling from 0
            // dB needs 56 feeds to get below -100 dB, and the count starts with that feed.
            if (f->quietRepaints <= 39)
                changed = true;

            // The cap keeps the counter from growing without end while the input stays silent; any
            // value above 39 has the same effect.
            f->quietRepaints = juce::jmin (f->quietRepaints + 1, 1000);
        }

        if (changed)
            f->repaint();

        return true;
    }

    if (type == "comp")
    {
        auto* f = dynamic_cast<CompGraph*> (face.get());

        if (f == nullptr)
            return true;

        // Kept as a static so that the default word is not built anew at each feed.
        static const juce::String stereo ("stereo");
        const auto half = facefeed::word (entry, key::channel, stereo);
        // Any word other than "mid" and "side" reads the whole device's values, though the face's
        // mode still receives the word as it stands.
        const bool split = half == "mid" || half == "side";
        f->params = entry;
        bool changed = take (f->mode, half);
        changed |= take (f->enabled, enabled);

        // A half's own value, else the whole device's.
        double threshold = facefeed::param (entry, key::thresholdDb.toString(), -18.0);
        double ratio = facefeed::param (entry, key::ratio.toString(), 2.0);
        double makeup = facefeed::param (entry, key::makeupDb.toString(), 0.0);

        // The device's values, read first, serve as defaults for the half's. With a device
        // threshold of -20 and ratio 2, and a "mid" object that holds only ratio 4, the mid half
        // shows -20 and 4.
        if (split)
        {
            const auto& keys = halfKeys (half == "side");
            threshold = facefeed::param (entry, keys.threshold, threshold);
            ratio = facefeed::param (entry, keys.ratio, ratio);
            makeup = facefeed::param (entry, keys.makeup, makeup);
        }

        // A threshold being dragged and a ratio being turned by the wheel stay with the user. The
        // two are guarded separately, so dragging the one does not hold back the other.
        if (! f->dragging)
            f->threshold = threshold;

        if (! f->wheelRunning())
            f->ratio = ratio;

        f->makeup = makeup;

        if (changed)
            f->repaint();

        f->addSample (slot (m.compInDb, occ, -120.0f), slot (m.compGrDb, occ, 0.0f), slot (m.compSideGrDb, occ, 0.0f),
                      slot (m.compSideInDb, occ, -120.0f));
        return true;
    }

    if (type == "limiter")
    {
        auto* f = dynamic_cast<LimiterGraph*> (face.get());

        if (f == nullptr)
            return true;

        auto& hs = f->heroState;
        f->ceiling = facefeed::number (entry, key::ceilingDbtp, -1.0);
        f->enabled = enabled;
        hs.target = facefeed::number (entry, key::targetLufs, -14.0);
        // The key is asked for by name because number answers -14 both for a missing target and
        // for a target of -14; the two could not be told apart by value.
        hs.showTarget = view.nodeId == "master" && has (entry, key::targetLufs);

        if (take (hs.style, juce::jlimit (0, 2, whole (entry, key::style, 0))))
            f->repaint();

        f->addSample (slot (m.limInTpDb, occ, -120.0f), slot (m.limGrDb, occ, 0.0f), slot (m.limSlowGrDb, occ, 0.0f));

        // The peak needle falls 0.0733 dB a feed (about 2.2 dB a second).
        const float peak = slot (m.limOutPeakDb, occ, -120.0f);
        // A new peak above the falling needle lifts it at once: from -1 dB with a peak of -6 the
        // needle goes to about -1.07, with a peak of -0.5 to -0.5. Switched off, it drops straight
        // to -120 without the slow fall.
        hs.outputHold = f->enabled ? juce::jmax (hs.outputHold - 0.07333334f, peak) : -120.0f;
        hs.loudness = slot (m.limLoudnessLufs, occ, -70.0f);
        return true;
    }

    if (type == "gate")
    {
        auto* f = dynamic_cast<GateGraph*> (face.get());

        if (f == nullptr)
            return true;

        // The range is held at -24 dB or above before the face sees it, so an entry of -40 is
        // shown as -24.
        f->setParams (facefeed::number (entry, key::thresholdDb, -40.0), facefeed::number (entry, key::ratio, 4.0),
                      facefeed::number (entry, key::hysteresisDb, 0.0),
                      juce::jmax (facefeed::number (entry, key::rangeDb, -6.0), -24.0), whole (entry, key::character, 0));

        if (take (f->enabled, enabled))
            f->repaint();

        // Both callbacks are optional; calling an empty std::function would throw, so an unset one
        // reads as 0.
        f->tempoBpm = view.currentBpm != nullptr ? view.currentBpm() : 0.0;
        f->transportSeconds = view.playheadTime != nullptr ? view.playheadTime() : 0.0;
        // The open and ran rows hold floats used as switches, on above 0.5. Outside the rows the
        // gate counts as open and as not having run.
        f->addSample (slot (m.gateInDb, occ, -120.0f), slot (m.gateGrDb, occ, 0.0f), slot (m.gateOpen, occ, 1.0f) > 0.5f,
                      slot (m.gateRan, occ, 0.0f) > 0.5f);
        return true;
    }

    if (type == "deess")
    {
        auto* f = dynamic_cast<DeessGraph*> (face.get());

        if (f == nullptr)
            return true;

        // The enabled state travels with the parameters here, so this branch makes no comparison
        // and no repaint request of its own.
        f->setParams (facefeed::number (entry, key::freqHz, 6000.0), facefeed::number (entry, key::thresholdDb, -20.0),
                      juce::jmax (facefeed::number (entry, key::rangeDb, -6.0), -24.0), flag (entry, key::wide, false),
                      whole (entry, key::mode, 0), enabled);
        f->setLive (slot (m.deessGrDb, occ, 0.0f), slot (m.deessInDb, occ, -120.0f));
        return true;
    }

    if (type == "clip")
    {
        auto* f = dynamic_cast<ClipFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        const double pct = juce::jlimit (0.0, 100.0, facefeed::number (entry, key::clipPct, 100.0));
        // Turns the percentage into decibels: 100 gives 0 dB and 50 about -6.02 dB. The floor of
        // 0.0001 makes 0 percent -80 dB, where the logarithm of zero would be minus infinity.
        const double ceilingDb = 20.0 * std::log10 (juce::jmax (pct / 100.0, 0.0001));
        f->setParams (ceilingDb, facefeed::number (entry, key::softness, 0.0), whole (entry, key::oversample, 1), enabled);
        // The gain change is capped at 0, so a positive reading reaches the face as no reduction.
        f->addSample (slot (m.clipInPeakDb, occ, -120.0f), juce::jmin (slot (m.clipGrDb, occ, 0.0f), 0.0f),
                      slot (m.clipInRmsDb, occ, -120.0f), slot (m.clipOutRmsDb, occ, -120.0f));
        return true;
    }

    if (type == "transient")
    {
        auto* f = dynamic_cast<TransientGraph*> (face.get());

        if (f == nullptr)
            return true;

        bool changed = take (f->lit, enabled);
        changed |= take (f->attack, facefeed::number (entry, key::attackDb, 0.0));
        changed |= take (f->sustain, facefeed::number (entry, key::sustainDb, 0.0));

        if (changed)
            f->repaint();

        f->addSample (slot (m.transInDb, occ, -120.0f), slot (m.transGainDb, occ, 0.0f), slot (m.transAmount, occ, 0.0f));
        return true;
    }

    if (type == "ott")
    {
        auto* f = dynamic_cast<OttFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        OttFaceGraph::Band records[3];
        float levels[3] {}, changes[3] {};

        for (int b = 0; b < 3; ++b)
        {
            const auto band = facefeed::child (entry, key::bands[b]);
            // "up" is read as a number with default 1 here, whereas the "mb_comp" bands read the
            // same key as a flag that defaults to off.
            records[b].up = facefeed::number (band, key::up, 1.0);
            records[b].down = facefeed::number (band, key::down, 1.0);
            records[b].thresholdPct = facefeed::number (band, key::thresholdPct, 100.0);
            records[b].gainDb = facefeed::number (band, key::gainDb, 0.0);
            levels[b] = bandSlot (m.ottLevelDb, occ, b, -120.0f);
            changes[b] = bandSlot (m.ottGainDb, occ, b, 0.0f);
        }

        f->setParams (records, facefeed::number (entry, key::depth, 1.0), facefeed::number (entry, key::time, 1.0),
                      facefeed::number (entry, key::upwardPct, 100.0), facefeed::number (entry, key::downwardPct, 100.0),
                      real (entry, key::inGainDb, 0.0f), real (entry, key::outGainDb, 0.0f));
        f->setCrossovers (real (entry, key::crossLo, 88.3f), real (entry, key::crossHi, 2500.0f));

        if (take (f->lit, enabled))
            f->repaint();

        f->setLive (levels, changes);
        return true;
    }

    if (type == "overdrive")
    {
        auto* f = dynamic_cast<OdFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        f->setParams (facefeed::number (entry, key::driveDb, 12.0), flag (entry, key::filterOn, false),
                      facefeed::number (entry, key::freqHz, 800.0), facefeed::number (entry, key::q, 0.7),
                      facefeed::number (entry, key::tone, 0.5), facefeed::number (entry, key::outputDb, 0.0),
                      facefeed::number (entry, key::mix, 1.0), enabled);
        // Taken apart from setParams because the key may hold a word or a number; a change must
        // therefore be spotted and repainted here.
        bool changed = take (f->character, overdriveCharacter (entry));

        // The rate is read once, so the value tested is the value stored. Rates of 8000 or less,
        // such as 0, leave the face's last rate in place, and differences of up to half a hertz
        // are ignored.
        if (const double rate = m.sampleRate; rate > 8000.0 && std::abs (rate - f->sampleRate) > 0.5)
        {
            f->sampleRate = rate;
            changed = true;
        }

        if (changed)
            f->repaint();

        f->addSample (slot (m.odInDb, occ, -120.0f), slot (m.odDriveDb, occ, -120.0f), slot (m.odOutDb, occ, -120.0f));
        return true;
    }

    if (type == "duck")
    {
        auto* f = dynamic_cast<DuckFaceGraph*> (face.get());

        if (f == nullptr)
            return true;

        f->setParams (whole (entry, key::curve, 1), whole (entry, key::length, 1), facefeed::number (entry, key::mix, 1.0),
                      whole (entry, key::trigger, 0), enabled);
        // Without a key stem the face receives an empty text, since word is called with its
        // default fallback.
        f->setKey (facefeed::word (entry, key::keyStemId));
        // The depth is passed without its sign, so a reading of -6 dB arrives as 6. Outside the
        // row the phase reads -1.
        f->setLive (std::abs (slot (m.duckDepthDb, occ, 0.0f)), slot (m.duckPhase, occ, -1.0f),
                    view.currentBpm != nullptr ? view.currentBpm() : 0.0);
        return true;
    }

    // Reached only by types that matched no branch; tickGraph then tries the stereo and space
    // feed.
    return false;
}
