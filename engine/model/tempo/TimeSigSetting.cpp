/*
 * Reads and writes one time signature directly in its ValueTree, so nothing is cached here and an
 * undone or reloaded value shows at the next getter call. Getters limit what the tree holds and
 * setters limit what goes in. Every setter passes the sequence's undo manager, and the sequence
 * also supplies the conversion from beats to time.
 */
#include "TimeSigSetting.h"
#include "engine/io/CheckedNumbers.h"

#include "TempoIdentifiers.h"
#include "TempoSequence.h"
#include "engine/model/EngineConstants.h"

namespace tracktion::engine
{
TimeSigSetting::TimeSigSetting (TempoSequence& s, const juce::ValueTree& v)
    : state (v), sequence (s)
{
}

BeatPosition TimeSigSetting::getStartBeat() const
{
    // A missing property is a void var, which converts to beat 0.
    return BeatPosition::fromBeats (state.getProperty (modelids::startBeat));
}

TimePosition TimeSigSetting::getStartTime() const
{
    return sequence.toTime (getStartBeat());
}

int TimeSigSetting::getNumerator() const
{
    // A stored value may come from a file: read within the range, whatever it holds.
    return checked::toInt (state.getProperty (modelids::numerator, constants::defaultNumerator), 1, constants::maxTimeSigPart,
                           constants::defaultNumerator);
}

int TimeSigSetting::getDenominator() const
{
    return checked::toInt (state.getProperty (modelids::denominator, constants::defaultDenominator), 1, constants::maxTimeSigPart,
                           constants::defaultDenominator);
}

juce::String TimeSigSetting::getStringTimeSig() const
{
    return juce::String (getNumerator()) + "/" + juce::String (getDenominator());
}

void TimeSigSetting::setStartBeat (BeatPosition b)
{
    state.setProperty (modelids::startBeat, std::max (0.0, b.inBeats()), sequence.getUndoManager());
}

void TimeSigSetting::setNumerator (int n)
{
    state.setProperty (modelids::numerator, std::clamp (n, 1, constants::maxTimeSigPart), sequence.getUndoManager());
}

void TimeSigSetting::setDenominator (int d)
{
    state.setProperty (modelids::denominator, std::clamp (d, 1, constants::maxTimeSigPart), sequence.getUndoManager());
}

void TimeSigSetting::setStringTimeSig (const juce::String& text)
{
    auto top = text.upToFirstOccurrenceOf ("/", false, false).trim();
    auto bottom = text.fromFirstOccurrenceOf ("/", false, false).trim();

    // Both halves are checked before either is written, so "6/x" leaves the old signature whole.
    // The digits test also refuses "-3/4" and "3/4/4", whose second half is "4/4".
    if (! text.contains ("/") || ! top.containsOnly ("0123456789") || ! bottom.containsOnly ("0123456789")
         || top.isEmpty() || bottom.isEmpty() || top.getIntValue() < 1 || bottom.getIntValue() < 1)
        return;

    // Numbers above the maximum are clamped by the setters, not refused. These are two separate
    // writes: going from 4/4 to 6/8, a tree listener sees 6/4 in between.
    setNumerator (top.getIntValue());
    setDenominator (bottom.getIntValue());
}
}
