/*
 * Turns the tempo and time-signature children of a tree into sorted sections and converts between
 * seconds, beats and bars with them. A change of the tree reaches childListChanged or
 * childPropertyChanged, which bring the setting objects up to date where needed and rebuild the
 * sections from scratch. The rebuild ends by publishing a fixed copy for other threads, after
 * letting the remapper read the old map if the timing changed. Conversions pick the section in
 * force and work inside it, where a ramp is a curve of tempo over the section's time, and its area
 * gives the beats.
 */
#include "TempoSequence.h"

#include "InternalTempoSequence.h"
#include "SettingList.h"
#include "TimeSigMath.h"
#include "engine/model/EngineConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tracktion::engine
{
//==============================================================================
TempoSequence::TempoSequence (juce::ValueTree parentState, juce::UndoManager* um)
    : undoManager (um)
{
    jassert (parentState.isValid());
    state = parentState.getOrCreateChildWithName (modelids::TEMPOSEQUENCE, nullptr);
    // Defaults and objects are in place before watching starts, so filling an empty tree does not
    // call back into a map that is still being built.
    ensureDefaults();
    syncObjects();
    watchChildrenOf (state);
}

void TempoSequence::ensureDefaults()
{
    if (! state.getChildWithName (modelids::TEMPO).isValid())
    {
        juce::ValueTree t (modelids::TEMPO);
        t.setProperty (modelids::startBeat, 0.0, nullptr);
        t.setProperty (modelids::bpm, constants::defaultBpm, nullptr);
        t.setProperty (modelids::curve, constants::defaultTempoCurve, nullptr);
        state.addChild (t, 0, nullptr);
    }

    if (! state.getChildWithName (modelids::TIMESIG).isValid())
    {
        juce::ValueTree t (modelids::TIMESIG);
        t.setProperty (modelids::startBeat, 0.0, nullptr);
        t.setProperty (modelids::numerator, constants::defaultNumerator, nullptr);
        t.setProperty (modelids::denominator, constants::defaultDenominator, nullptr);
        state.addChild (t, -1, nullptr);
    }
}

// Both lists are matched to the tree before the rebuild, because the rebuild reads both. Settings
// that left go to the removed lists and stay alive there, which keeps the pointers in the old
// signature sections usable while the remapper reads them.
void TempoSequence::syncObjects()
{
    setting_list::sync (*this, state, modelids::TEMPO, tempos, removedTempos);
    setting_list::sync (*this, state, modelids::TIMESIG, timeSigs, removedTimeSigs);
    rebuildSections();
}

//==============================================================================
void TempoSequence::rebuildSections()
{
    // The old sections are kept aside for two uses: to tell whether any timing changed, and to
    // answer the remapper with the old map.
    auto before = std::move (sections);
    auto beforeSigs = std::move (sigSections);
    sections.clear();
    sigSections.clear();

    // Read the points first; a map without points (its tree emptied from outside) plays
    // the defaults.
    struct PointValues { double beat, bpm, curve; };
    std::vector<PointValues> values;

    for (auto* t : tempos)
        values.push_back ({ t->getStartBeat().inBeats(), t->getBpm(), (double) t->getCurve() });

    if (values.empty())
        values.push_back ({ 0.0, constants::defaultBpm, (double) constants::defaultTempoCurve });

    values.front().beat = 0.0;   // the first point is the start of the map
    double time = 0.0;

    for (size_t i = 0; i < values.size(); ++i)
    {
        TempoSection s;
        s.startBeat = values[i].beat;
        s.startTime = time;
        s.bpm = values[i].bpm;
        s.curve = values[i].curve;
        s.isLast = i + 1 == values.size();

        if (s.isLast)
        {
            // The last section has no end, so its tempo holds forever. The infinite length is
            // never divided by, since the conversions take their constant-tempo branch for it.
            s.endBpm = s.bpm;
            s.area = s.bpm;
            s.timeLength = std::numeric_limits<double>::infinity();
        }
        else
        {
            auto& next = values[i + 1];
            // Start beats must never run backwards. With the first point forced to 0, points
            // stored at -4 and -2 both land on 0, and the first section gets zero length.
            next.beat = std::max (next.beat, s.startBeat);

            s.beatLength = next.beat - s.startBeat;
            s.endBpm = next.bpm;
            // A curve of -1 or 1, within the tolerance, means no ramp: the section's own tempo
            // holds until the next point, where it jumps.
            s.isStep = std::abs (std::abs (values[i].curve) - 1.0) <= constants::tempoStepCurveTolerance;

            if (! s.isStep)
                s.shape = curvelaw::makeShape (0.0, s.bpm, values[i].curve, 1.0, s.endBpm);

            s.area = s.isStep ? s.bpm : areaTo (s, 1.0);
            // Beats divided by mean tempo give minutes: 8 beats at a steady 120 bpm take 60 * 8 /
            // 120 = 4 seconds. The running sum makes each section start where the one before ends.
            s.timeLength = 60.0 * s.beatLength / s.area;
            time += s.timeLength;
        }

        sections.push_back (s);
    }

    for (auto* sig : timeSigs)
    {
        SigSection s;
        s.setting = sig;
        s.numerator = sig->getNumerator();
        s.denominator = sig->getDenominator();
        s.startBeat = sig->getStartBeat().inBeats();
        sigSections.push_back (s);
    }

    if (sigSections.empty())
    {
        SigSection s;
        s.numerator = constants::defaultNumerator;
        s.denominator = constants::defaultDenominator;
        sigSections.push_back (s);
    }

    sigSections.front().startBeat = 0.0;   // the first signature is the start of the map

    for (size_t i = 1; i < sigSections.size(); ++i)
    {
        // A signature that starts inside a bar cuts that bar short; it still counts.
        auto& prev = sigSections[i - 1];
        auto& s = sigSections[i];
        s.startBeat = std::max (s.startBeat, prev.startBeat);
        // Bars are rounded up: after a 4/4 at beat 0, a signature at beat 10 gives 10 / 4 = 2.5
        // and starts bar 3, counted from 0. Subtracting the epsilon stops a rounding error just
        // past a bar line from adding a bar, and two signatures on one beat share a bar number.
        s.startBar = prev.startBar + (int) std::ceil ((s.startBeat - prev.startBeat) / prev.numerator - constants::beatEpsilon);
    }

    // Until the new copy is made, the old one is answered: it is whole, and the remapper
    // reads the old places through the old map.
    if (shouldRemapEdit() && ! sameTiming (before, sections))
        remapEditAcross (std::move (before), std::move (beforeSigs));
    else
        publishInternalSequence();
}

void TempoSequence::publishInternalSequence()
{
    // The copy is built from this sequence before the lock is taken, so a reader on another thread
    // does not wait for the build. The sections must be complete by now.
    auto fresh = std::make_shared<const tempo::Sequence> (*this);
    const std::lock_guard<std::mutex> lock (internalLock);
    internalSequence = std::move (fresh);
}

std::shared_ptr<const tempo::Sequence> TempoSequence::getInternalSequence() const
{
    const std::lock_guard<std::mutex> lock (internalLock);
    return internalSequence;
}

bool TempoSequence::shouldRemapEdit() const
{
    // An undo or redo brings the contents back with the map, in the same transaction.
    return editRemapper != nullptr && ! remapSuppressed && ! remapping
            && ! (undoManager != nullptr && undoManager->isPerformingUndoRedo());
}

// Compares the inputs that fix the timing, as start times and lengths follow from them. The curve
// of a step is ignored because it has no ramp, and so is that of the last point, whose section
// keeps isStep true.
bool TempoSequence::sameTiming (const std::vector<TempoSection>& a, const std::vector<TempoSection>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
    {
        auto& x = a[i];
        auto& y = b[i];

        if (x.startBeat != y.startBeat || x.bpm != y.bpm || x.endBpm != y.endBpm
             || x.isStep != y.isStep || (! x.isStep && x.curve != y.curve))
            return false;
    }

    return true;
}

void TempoSequence::remapEditAcross (std::vector<TempoSection> before, std::vector<SigSection> beforeSigs)
{
    const juce::ScopedValueSetter<bool> busy (remapping, true);

    // The remapper reads the old places through this sequence: it answers with the old
    // map until they are saved.
    std::swap (sections, before);
    std::swap (sigSections, beforeSigs);
    editRemapper->savePreChangeState (*this);
    std::swap (sections, before);
    std::swap (sigSections, beforeSigs);

    // The contents move on the new map.
    publishInternalSequence();
    // The new copy is already published here, so whatever asks for it while the contents move gets
    // the new map.
    editRemapper->remapEdit (*this);
}

// Integral of the tempo from the section's start to x, where x is a share of its time from 0 to 1.
// Multiplied by timeLength / 60 it gives beats: halfway through a 4 second step at 120 bpm the
// area is 60, so 4 beats have passed. A ramp is a flat stretch, a bezier and another flat stretch,
// added up in that order.
double TempoSequence::areaTo (const TempoSection& s, double x)
{
    if (s.isStep || s.isLast)
        return s.bpm * x;

    auto& sh = s.shape;
    if (x <= sh.x1)
        return sh.a * x;

    const double hold = sh.a * sh.x1;
    if (x <= sh.x2)
        return hold + curvelaw::bezierAreaToParameter (sh, curvelaw::bezierParameterForX (sh, x));

    return hold + curvelaw::bezierAreaToParameter (sh, 1.0) + sh.b * (x - sh.x2);
}

// Inverse of areaTo, split at the same places. The flat stretches are solved directly and the
// bezier by iteration; a change to one method needs the matching change in the other.
double TempoSequence::xForArea (const TempoSection& s, double area)
{
    if (s.isStep || s.isLast)
        return area / s.bpm;

    auto& sh = s.shape;
    const double hold = sh.a * sh.x1;
    if (area <= hold)
        return area / sh.a;

    const double bezierArea = curvelaw::bezierAreaToParameter (sh, 1.0);
    if (area >= hold + bezierArea)
        return sh.x2 + (area - hold - bezierArea) / sh.b;

    // The bezier's area grows monotonically with u (its values are tempi, all positive, and
    // its x never runs backwards): Newton's method, kept inside a shrinking bracket.
    const double target = area - hold;
    // The first guess is the share of the bezier's area. Both early returns have been passed, so
    // bezierArea is above zero and the guess lies between 0 and 1.
    double lo = 0.0, hi = 1.0, u = target / bezierArea;

    for (int i = 0; i < 100; ++i)
    {
        const double f = curvelaw::bezierAreaToParameter (sh, u) - target;

        // The bracket always holds the solution: too much area lowers the top, otherwise the
        // bottom rises.
        if (f > 0) hi = u; else lo = u;

        const double v = 1.0 - u;
        const double y = v * v * sh.y1 + 2.0 * u * v * sh.yc + u * u * sh.y2;
        const double dx = 2.0 * (v * (sh.xc - sh.x1) + u * (sh.x2 - sh.xc));
        // The area's rate of change over u is the tempo at u times the rate at which x moves
        // there.
        const double slope = y * dx;

        double next = slope > 0 ? u - f / slope : 0.5 * (lo + hi);
        // Written as a negation so that a step that is not a number also falls back to the middle
        // of the bracket.
        if (! (next > lo && next < hi))
            next = 0.5 * (lo + hi);

        if (std::abs (next - u) <= 1.0e-16 || hi - lo <= 1.0e-16)
        {
            u = next;
            break;
        }

        u = next;
    }

    // The solution is the curve's parameter, so it is turned back into a share of the section's
    // time.
    const double v = 1.0 - u;
    return v * v * sh.x1 + 2.0 * u * v * sh.xc + u * u * sh.x2;
}

const TempoSequence::TempoSection& TempoSequence::sectionForTime (double t) const
{
    // Finds the last section that starts at or before t. Where several start together the latest
    // wins, so a zero-length section is never chosen for a later time and its length is never
    // divided by. Times before the map get the first section.
    auto it = std::upper_bound (sections.begin(), sections.end(), t,
                                [] (double x, const TempoSection& s) { return x < s.startTime; });
    return it == sections.begin() ? sections.front() : *std::prev (it);
}

const TempoSequence::TempoSection& TempoSequence::sectionForBeat (double b) const
{
    auto it = std::upper_bound (sections.begin(), sections.end(), b,
                                [] (double x, const TempoSection& s) { return x < s.startBeat; });
    return it == sections.begin() ? sections.front() : *std::prev (it);
}

const TempoSequence::SigSection& TempoSequence::sigSectionForBeat (double b) const
{
    return time_sig_math::atBeat (sigSections, b);
}

//==============================================================================
BeatPosition TempoSequence::toBeats (TimePosition time) const
{
    const double t = time.inSeconds();
    auto& s = sectionForTime (t);

    // Before the map starts the first tempo is extended backwards: at 120 bpm, -1 second is beat
    // -2. toTime does the same, so the two still agree there.
    if (t <= s.startTime || s.isStep || s.isLast)
        return BeatPosition::fromBeats (s.startBeat + (t - s.startTime) * s.bpm / 60.0);

    const double x = (t - s.startTime) / s.timeLength;
    return BeatPosition::fromBeats (s.startBeat + s.timeLength / 60.0 * areaTo (s, x));
}

TimePosition TempoSequence::toTime (BeatPosition beats) const
{
    const double b = beats.inBeats();
    auto& s = sectionForBeat (b);

    if (b <= s.startBeat || s.isStep || s.isLast)
        return TimePosition::fromSeconds (s.startTime + (b - s.startBeat) * 60.0 / s.bpm);

    // Turns beats into the area that areaTo would give: 3 beats into a section of 6 seconds is 60
    // * 3 / 6 = 30.
    const double area = 60.0 * (b - s.startBeat) / s.timeLength;
    return TimePosition::fromSeconds (s.startTime + xForArea (s, area) * s.timeLength);
}

double TempoSequence::getBpmAt (TimePosition time) const
{
    const double t = time.inSeconds();
    auto& s = sectionForTime (t);

    if (t <= s.startTime || s.isStep || s.isLast)
        return s.bpm;

    return curvelaw::valueAt (s.shape, (t - s.startTime) / s.timeLength);
}

BarsAndBeats TempoSequence::toBarsAndBeats (TimePosition t) const
{
    return toBarsAndBeats (toBeats (t));
}

BarsAndBeats TempoSequence::toBarsAndBeats (BeatPosition b) const
{
    return time_sig_math::toBarsAndBeats (sigSections, b.inBeats());
}

BeatPosition TempoSequence::toBeats (BarsAndBeats bb) const
{
    return BeatPosition::fromBeats (time_sig_math::toBeats (sigSections, bb));
}

//==============================================================================
TempoSetting* TempoSequence::getFallbackTempo() const
{
    // Only for a tree emptied from outside: a detached default point, so that callers that
    // ask for the tempo in force always get one.
    if (fallbackTempo == nullptr)
        fallbackTempo = new TempoSetting (const_cast<TempoSequence&> (*this), juce::ValueTree (modelids::TEMPO));
    return fallbackTempo.get();
}

TimeSigSetting* TempoSequence::getFallbackTimeSig() const
{
    // Made once and kept, so a reference handed out stays valid. Its tree is not part of the map's
    // state, so changing it does not change the map.
    if (fallbackTimeSig == nullptr)
        fallbackTimeSig = new TimeSigSetting (const_cast<TempoSequence&> (*this), juce::ValueTree (modelids::TIMESIG));
    return fallbackTimeSig.get();
}

TempoSetting& TempoSequence::getTempoAt (TimePosition t) const
{
    return getTempoAt (toBeats (t));
}

TempoSetting& TempoSequence::getTempoAt (BeatPosition b) const
{
    if (tempos.isEmpty())
        return *getFallbackTempo();

    auto& s = sectionForBeat (b.inBeats());
    // A section has the same index as its tempo point, except while savePreChangeState runs: the
    // sections are then the old ones and the list is already new. With the last of three points
    // removed, old index 2 is limited to 1.
    return *tempos[std::min ((int) (&s - sections.data()), tempos.size() - 1)];
}

TempoSetting::Ptr TempoSequence::insertTempo (TimePosition t)
{
    if (! std::isfinite (t.inSeconds()) || t.inSeconds() < 0.0)
        return {};

    auto& inForce = getTempoAt (t);
    // Inside a ramp this takes the tempo reached at t, not that of the point in force.
    return insertTempo (toBeats (t), getBpmAt (t), inForce.getCurve());
}

TempoSetting::Ptr TempoSequence::insertTempo (BeatPosition beat, double bpm, float curve)
{
    const double b = beat.inBeats();
    if (! std::isfinite (b) || b < 0.0 || ! std::isfinite (bpm))
        return {};

    // The existing point is returned unchanged; the bpm and curve passed in are not applied to it.
    if (auto* existing = setting_list::findAtBeat (tempos, b))
        return existing;

    juce::ValueTree v (modelids::TEMPO);
    v.setProperty (modelids::startBeat, b, nullptr);
    v.setProperty (modelids::bpm, std::clamp (bpm, constants::minBpm, constants::maxBpm), nullptr);
    v.setProperty (modelids::curve, std::clamp (curve, -1.0f, 1.0f), nullptr);
    // Adding the child updates `tempos` synchronously through the listener, which is why the new
    // object can be looked up right after.
    return setting_list::addInBeatOrder (state, v, undoManager, tempos);
}

void TempoSequence::removeTempo (int index, bool remapEdit)
{
    if (index <= 0 || index >= tempos.size())
        return;

    // The guard must outlive removeChild, because the rebuild and any remapping happen inside that
    // call.
    std::optional<ScopedNoEditRemap> keepSeconds;
    if (! remapEdit)
        keepSeconds.emplace (*this);

    state.removeChild (tempos[index]->state, undoManager);
}

//==============================================================================
TimeSigSetting& TempoSequence::getTimeSigAt (TimePosition t) const
{
    return getTimeSigAt (toBeats (t));
}

TimeSigSetting& TempoSequence::getTimeSigAt (BeatPosition b) const
{
    // The setting is null only in the default section used when the tree holds no time signature.
    auto* s = sigSectionForBeat (b.inBeats()).setting;
    return s != nullptr ? *s : *getFallbackTimeSig();
}

TimeSigSetting::Ptr TempoSequence::insertTimeSig (TimePosition t)
{
    if (! std::isfinite (t.inSeconds()) || t.inSeconds() < 0.0)
        return {};

    auto bb = toBarsAndBeats (t);
    // Dropping the beats snaps to the bar line: in 4/4 at 120 bpm, 5 seconds is beat 10, which is
    // bar 2 plus 2 beats, so the signature goes to beat 8.
    bb.beats = {};
    return insertTimeSig (toBeats (bb));
}

TimeSigSetting::Ptr TempoSequence::insertTimeSig (BeatPosition beat)
{
    const double b = beat.inBeats();
    if (! std::isfinite (b) || b < 0.0)
        return {};

    if (auto* existing = setting_list::findAtBeat (timeSigs, b))
        return existing;

    auto& inForce = getTimeSigAt (beat);
    juce::ValueTree v (modelids::TIMESIG);
    v.setProperty (modelids::startBeat, b, nullptr);
    v.setProperty (modelids::numerator, inForce.getNumerator(), nullptr);
    v.setProperty (modelids::denominator, inForce.getDenominator(), nullptr);
    return setting_list::addInBeatOrder (state, v, undoManager, timeSigs);
}

void TempoSequence::removeTimeSig (int index)
{
    if (index > 0 && index < timeSigs.size())
        state.removeChild (timeSigs[index]->state, undoManager);
}

//==============================================================================
void TempoSequence::childPropertyChanged (juce::ValueTree&, const juce::Identifier& id)
{
    // A moved start can change the order of the settings, so the lists are sorted again; other
    // properties only change values in place.
    if (id == modelids::startBeat)
        syncObjects();
    else
        rebuildSections();
}

void TempoSequence::childListChanged()
{
    syncObjects();
}
}
