/*
 * Keeps an audio clip's takes in its state tree and chooses which one plays. Queries walk the
 * takes tree afresh on each call, so they follow undo without a cached list. Take indices count
 * recorded takes and comps together, in tree order, and the comp manager resolves them to trees.
 * Choosing a take copies its source to the clip before the media change is announced.
 */
#include "WaveAudioClip.h"
#include "ClipIdentifiers.h"
#include "ClipStateHelpers.h"
#include "../ClipTrack.h"
#include "../Edit.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

WaveAudioClip::WaveAudioClip (const juce::ValueTree& v, EditItemID id, ClipTrack& owner)
    : AudioClipBase (v, owner, id, Type::wave), compManager (*this)
{
}

WaveAudioClip::~WaveAudioClip() = default;

juce::ValueTree WaveAudioClip::getTakesState() const
{
    return state.getChildWithName (IDs::TAKES);
}

bool WaveAudioClip::hasAnyTakes() const
{
    return getNumTakes (true) > 0;
}

int WaveAudioClip::getNumTakes (bool includeComps) const
{
    // A clip without a takes child gives an invalid tree, which iterates as empty, so the count is
    // 0.
    int count = 0;

    for (auto take : getTakesState())
        if (take.hasType (IDs::TAKE) && (includeComps || ! CompManager::isTakeComp (take)))
            ++count;

    return count;
}

int WaveAudioClip::getCurrentTake() const
{
    // The stored index may outlive its take: 5 stored with 3 takes reads as 2. The inner max keeps
    // the upper limit at 0 when there are no takes.
    return juce::jlimit (0, std::max (0, getNumTakes (true) - 1), checked::toInt (state.getProperty (IDs::currentTake, 0)));
}

void WaveAudioClip::setCurrentTake (int takeIndex)
{
    auto take = compManager.getTakeState (takeIndex);

    if (! take.isValid())
        return;

    auto* um = getUndoManager();
    // Index and source go through the same undo manager, so undo can restore both. A take without
    // a source leaves the clip's source as it was.
    state.setProperty (IDs::currentTake, takeIndex, um);

    if (take.hasProperty (IDs::source))
        state.setProperty (IDs::source, take[IDs::source], um);

    sourceMediaChanged();
}

bool WaveAudioClip::isCurrentTakeComp() const
{
    return hasAnyTakes() && compManager.isTakeComp (getCurrentTake());
}

juce::StringArray WaveAudioClip::getTakeDescriptions() const
{
    juce::StringArray names;
    int takeNumber = 0, compNumber = 0;

    for (auto take : getTakesState())
        if (take.hasType (IDs::TAKE))
            names.add (CompManager::isTakeComp (take) ? TRANS ("Comp") + " " + juce::String (++compNumber)
                                                      : TRANS ("Take") + " " + juce::String (++takeNumber));

    return names;
}

int WaveAudioClip::addTake (const juce::String& source)
{
    auto* um = getUndoManager();
    auto takes = clipstate::getOrCreateChild (state, IDs::TAKES, um);

    // Recorded takes come before the comps, whose sections refer to them by index.
    int index = 0, childIndex = 0;

    // Two counts are needed because other children may sit among the takes: for take, other, take,
    // comp the loop stops at child 3 and answers take index 2.
    for (; childIndex < takes.getNumChildren(); ++childIndex)
    {
        auto t = takes.getChild (childIndex);

        if (t.hasType (IDs::TAKE))
        {
            if (CompManager::isTakeComp (t))
                break;

            ++index;
        }
    }

    juce::ValueTree take (IDs::TAKE);
    take.setProperty (IDs::source, source, nullptr);
    takes.addChild (take, childIndex, um);
    return index;
}

bool WaveAudioClip::canHaveEffects() const
{
    return ! (isReversed.get() || autoTempo.get() || warpTime.get());
}

} // namespace tracktion::engine
