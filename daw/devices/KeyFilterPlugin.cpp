#include "KeyFilterPlugin.h"

#include "engine/model/EditItemID.h"
#include "engine/model/EngineConstants.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

KeyFilterPlugin::KeyFilterPlugin (PluginCreationInfo info) : Plugin (info)
{
    auto* um = getUndoManager();
    padNote.referTo (state, padNoteID, um, defaultNote);
    choke.referTo (state, chokeID, um, 0);
    chokeMap.referTo (state, chokeMapID, um, {});
    padName.referTo (state, padNameID, um, {});
    kept.reserve (constants::blockMidiMessageCapacity);
    syncAtomicsFromCached();
}

KeyFilterPlugin::~KeyFilterPlugin() = default;

//==============================================================================
int KeyFilterPlugin::getNote() const
{
    return juce::jlimit (0, 127, tracktion::engine::checked::toInt (state.getProperty (padNoteID, defaultNote)));
}

void KeyFilterPlugin::setNote (int note)
{
    note = juce::jlimit (0, 127, note);
    padNote.forceUpdateOfCachedValue();

    if (padNote.get() != note || ! state.hasProperty (padNoteID))
        padNote.setValue (note, getUndoManager());

    syncAtomicsFromCached();
}

int KeyFilterPlugin::getChokeGroup() const
{
    return juce::jlimit (0, maxChokeGroup, tracktion::engine::checked::toInt (state.getProperty (chokeID, 0)));
}

void KeyFilterPlugin::setChokeGroup (int group)
{
    setChokeGroup (group, getUndoManager());
}

void KeyFilterPlugin::setChokeGroup (int group, juce::UndoManager* um)
{
    group = juce::jlimit (0, maxChokeGroup, group);
    choke.forceUpdateOfCachedValue();

    if (choke.get() != group || ! state.hasProperty (chokeID))
        choke.setValue (group, um);

    syncAtomicsFromCached();
}

//==============================================================================
std::array<std::uint8_t, 128> KeyFilterPlugin::parseChokeMap (const juce::String& map)
{
    std::array<std::uint8_t, 128> table {};

    for (auto& piece : juce::StringArray::fromTokens (map, ",", {}))
    {
        const int colon = piece.indexOfChar (':');
        if (colon < 1)
            continue;

        const int note = piece.substring (0, colon).getIntValue();
        const int group = juce::jlimit (0, maxChokeGroup, piece.substring (colon + 1).getIntValue());

        if (note >= 0 && note <= 127)
            table[(size_t) note] = (std::uint8_t) group;
    }

    return table;
}

void KeyFilterPlugin::syncAtomicsFromCached()
{
    // Read from the tree itself: this runs from the tree's own change callback, possibly
    // before the cached values have heard of the change.
    passNote.store (getNote(), std::memory_order_relaxed);
    chokeGroup.store (getChokeGroup(), std::memory_order_relaxed);

    const auto table = parseChokeMap (getChokeMap());
    for (size_t i = 0; i < table.size(); ++i)
        chokeOfNote[i].store (table[i], std::memory_order_relaxed);
}

void KeyFilterPlugin::initialise (const PluginInitialisationInfo&)
{
    syncAtomicsFromCached();
}

void KeyFilterPlugin::valueTreeChanged()
{
    Plugin::valueTreeChanged();
    syncAtomicsFromCached();
}

void KeyFilterPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    copyValueTree (state, v, getUndoManager());
    syncAtomicsFromCached();
}

//==============================================================================
void KeyFilterPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto* midi = rc.bufferForMidiMessages;
    if (midi == nullptr || midi->isEmpty())
        return;

    const int pass = passNote.load (std::memory_order_relaxed);
    const int group = chokeGroup.load (std::memory_order_relaxed);

    auto isOtherPadsNote = [pass] (const juce::MidiMessage& m)
    {
        return (m.isNoteOnOrOff() || m.isAftertouch()) && m.getNoteNumber() != pass;
    };

    // A struck note of another pad in this pad's group chokes it, at the latest such hit.
    // A note-on of velocity 0 is a note-off and chokes nothing.
    bool choked = false, anyDropped = false;
    double chokeTime = 0.0;

    for (auto& m : midi->messages)
    {
        if (! isOtherPadsNote (m.message))
            continue;

        anyDropped = true;

        if (group > 0 && m.message.isNoteOn()
            && chokeOfNote[(size_t) juce::jlimit (0, 127, m.message.getNoteNumber())].load (std::memory_order_relaxed) == group
            && (! choked || m.timeSeconds > chokeTime))
        {
            choked = true;
            chokeTime = m.timeSeconds;
        }
    }

    if (! anyDropped)
        return;

    // The kept messages move into the spare list in order, the cut goes before every kept
    // message at or after the hit (a hit on this pad at the same moment still sounds), and
    // the two lists trade their storage: nothing is allocated or freed.
    kept.messages.clearQuick();
    bool cutPlaced = ! choked;

    for (auto& m : midi->messages)
    {
        if (isOtherPadsNote (m.message))
            continue;

        if (! cutPlaced && m.timeSeconds >= chokeTime)
        {
            kept.messages.add ({ juce::MidiMessage::allNotesOff (1), chokeTime });
            cutPlaced = true;
        }

        kept.messages.add (std::move (m));
    }

    if (! cutPlaced)
        kept.messages.add ({ juce::MidiMessage::allNotesOff (1), chokeTime });

    midi->messages.swapWith (kept.messages);
    kept.messages.clearQuick();
}

} // namespace tracktion::engine
