/*
 * Stores a step clip as two lists in its tree, one of channels and one of patterns, and plays
 * patterns in the order of a sequence property. A pattern's rows are tied to channels by index
 * alone, so inserting or removing a channel does the same to the matching row of each pattern.
 * Channel and pattern objects are views built on request, and changes made through them land in
 * the clip's tree.
 */
#include "StepClip.h"
#include "ClipIdentifiers.h"
#include "ClipStateHelpers.h"
#include "../ClipTrack.h"
#include "../Edit.h"

namespace tracktion::engine
{

StepClip::StepClip (const juce::ValueTree& v, EditItemID id, ClipTrack& owner)
    : Clip (v, owner, id, Type::step)
{
    ensureStructure();
}

StepClip::~StepClip() = default;

void StepClip::ensureStructure()
{
    // The lists exist from the start (outside the undo history: they are part of what
    // a step clip is, not an edit of it).
    clipstate::getOrCreateChild (state, IDs::CHANNELS, nullptr);
    auto patterns = clipstate::getOrCreateChild (state, IDs::PATTERNS, nullptr);
    clipstate::getOrCreateChild (patterns, IDs::PATTERN, nullptr);
}

juce::ValueTree StepClip::getChannelsState() const  { return state.getChildWithName (IDs::CHANNELS); }
juce::ValueTree StepClip::getPatternsState() const  { return state.getChildWithName (IDs::PATTERNS); }

std::vector<StepClip::Channel> StepClip::getChannels() const
{
    std::vector<Channel> channels;

    for (auto c : getChannelsState())
        if (c.hasType (IDs::CHANNEL))
            channels.emplace_back (c, getUndoManager());

    return channels;
}

int StepClip::getNumChannels() const
{
    return (int) getChannels().size();
}

bool StepClip::insertNewChannel (int index)
{
    auto num = getNumChannels();

    if (num >= maxNumChannels)
        return false;

    // Settled before the loop over the patterns, so that the channel list and the patterns all use
    // the same index.
    if (! juce::isPositiveAndBelow (index, num))
        index = num;

    auto* um = getUndoManager();
    getChannelsState().addChild (juce::ValueTree (IDs::CHANNEL), index, um);

    for (auto p : getPatternsState())
        if (p.hasType (IDs::PATTERN))
            Pattern (p, um).insertChannelRow (index);

    return true;
}

void StepClip::removeChannel (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumChannels()))
        return;

    auto* um = getUndoManager();
    // The child is looked up through the filtered list because index counts channels, not children
    // of other types.
    getChannelsState().removeChild (getChannels()[(size_t) index].state, um);

    for (auto p : getPatternsState())
        if (p.hasType (IDs::PATTERN))
            Pattern (p, um).removeChannelRow (index);
}

StepClip::Pattern StepClip::getPattern (int index)
{
    // The fallback below needs at least one pattern to exist. An index out of range answers the
    // first pattern.
    ensureStructure();
    int i = 0;

    for (auto p : getPatternsState())
        if (p.hasType (IDs::PATTERN) && i++ == index)
            return Pattern (p, getUndoManager());

    return Pattern (getPatternsState().getChildWithName (IDs::PATTERN), getUndoManager());
}

int StepClip::getNumPatterns() const
{
    int n = 0;

    for (auto p : getPatternsState())
        if (p.hasType (IDs::PATTERN))
            ++n;

    return n;
}

int StepClip::insertNewPattern()
{
    getPatternsState().appendChild (juce::ValueTree (IDs::PATTERN), getUndoManager());
    return getNumPatterns() - 1;
}

juce::Array<int> StepClip::getPatternSequence() const
{
    juce::Array<int> sequence;

    // Indices are limited here and not when stored: with two patterns, "0,5" reads as 0 and 1.
    // Blank tokens are skipped.
    for (auto& token : juce::StringArray::fromTokens (state[IDs::sequence].toString(), ",", {}))
        if (token.trim().isNotEmpty())
            sequence.add (juce::jlimit (0, std::max (0, getNumPatterns() - 1), token.getIntValue()));

    if (sequence.isEmpty())
        sequence.add (0);

    return sequence;
}

void StepClip::setPatternSequence (const juce::Array<int>& sequence)
{
    juce::StringArray tokens;

    for (auto i : sequence)
        tokens.add (juce::String (i));

    state.setProperty (IDs::sequence, tokens.joinIntoString (","), getUndoManager());
}

void StepClip::resizeClipForPatternInstances()
{
    auto total = BeatDuration();

    for (auto index : getPatternSequence())
        total += getPattern (index).getLengthInBeats();

    auto& ts = edit.tempoSequence;
    // The total is added in beats and then turned into time, so tempo changes under the clip
    // count. Patterns of 4 and 2 beats in the sequence 0,0,1 end the clip 10 beats after its
    // start.
    setEnd (ts.toTime (ts.toBeats (getStart()) + total), true);
}

} // namespace tracktion::engine
