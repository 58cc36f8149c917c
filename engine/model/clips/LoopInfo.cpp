/*
 * Reads and writes musical facts about a source as properties of a value tree, without caching
 * them. Setters bring values into range before storing them, and getters supply a default for a
 * missing property. Whether a write reaches the owner's tree depends on how the object was made: a
 * view shares the tree, a copy has its own.
 */
#include "LoopInfo.h"
#include "AudioFile.h"
#include "ClipIdentifiers.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

LoopInfo::LoopInfo() : state (IDs::LOOPINFO) {}

LoopInfo::LoopInfo (const juce::ValueTree& v, juce::UndoManager* um)
    : state (v), undoManager (um)
{
    jassert (state.hasType (IDs::LOOPINFO));
}

LoopInfo::LoopInfo (const LoopInfo& other)
    : state (other.state.createCopy())
{
}

LoopInfo& LoopInfo::operator= (const LoopInfo& other)
{
    // Points this object at a new detached tree; the tree it viewed before is left unchanged. Use
    // copyFrom to write into that one.
    state = other.state.createCopy();
    undoManager = nullptr;
    return *this;
}

double LoopInfo::getNumBeats() const    { return (double) state.getProperty (IDs::numBeats, 0.0); }
void LoopInfo::setNumBeats (double b)   { state.setProperty (IDs::numBeats, std::max (0.0, b), undoManager); }

bool LoopInfo::isOneShot() const        { return (bool) state.getProperty (IDs::oneShot, false); }
void LoopInfo::setOneShot (bool b)      { state.setProperty (IDs::oneShot, b, undoManager); }

int LoopInfo::getNumerator() const      { return checked::toInt (state.getProperty (IDs::numerator, 0)); }
void LoopInfo::setNumerator (int n)     { state.setProperty (IDs::numerator, std::max (0, n), undoManager); }

int LoopInfo::getDenominator() const    { return checked::toInt (state.getProperty (IDs::denominator, 0)); }
void LoopInfo::setDenominator (int d)   { state.setProperty (IDs::denominator, std::max (0, d), undoManager); }

int LoopInfo::getRootNote() const       { return checked::toInt (state.getProperty (IDs::rootNote, -1)); }

void LoopInfo::setRootNote (int n)
{
    // Keeps only the pitch class: 60 becomes 0 and 69 becomes 9. Any negative note is stored as
    // -1.
    state.setProperty (IDs::rootNote, n < 0 ? -1 : n % 12, undoManager);
}

double LoopInfo::getBpm (double sourceLengthSeconds) const
{
    auto beats = getNumBeats();

    if (beats <= 0.0 || sourceLengthSeconds <= 0.0)
        return 0.0;

    // 8 beats over 4 seconds give 120.
    return beats * 60.0 / sourceLengthSeconds;
}

double LoopInfo::getBpm (const AudioFile& f) const
{
    return getBpm (f.getLength());
}

void LoopInfo::copyFrom (const LoopInfo& other)
{
    // Tree equality in JUCE means the same shared tree, not equal contents.
    if (state == other.state)
        return;

    state.copyPropertiesFrom (other.state, undoManager);
}

} // namespace tracktion::engine
