/*
 * Stores a chord progression beneath a clip's tree and checks chord names before they go in.
 * Reading leaves the tree as it is, while writing creates the PATTERNGENERATOR and PROGRESSION
 * children on demand. The progression is read afresh from the tree on every call, and the returned
 * items are handles onto it, so changing an item's length changes the progression itself.
 */
#include "PatternGenerator.h"
#include "ClipIdentifiers.h"
#include "ClipStateHelpers.h"

namespace tracktion::engine
{

ProgressionItem::ProgressionItem (const juce::ValueTree& v, juce::UndoManager* um)
    : state (v), undoManager (um)
{
}

juce::String ProgressionItem::getChordName() const      { return state[IDs::chordName].toString(); }

double ProgressionItem::getLengthInBeats() const
{
    return (double) state.getProperty (IDs::lengthInBeats, defaultLengthInBeats);
}

void ProgressionItem::setLengthInBeats (double beats)
{
    state.setProperty (IDs::lengthInBeats, std::max (0.0, beats), undoManager);
}

// Tells a length that was set from the default, which getLengthInBeats returns for both when they
// are equal.
bool ProgressionItem::isLengthInBeatsStored() const     { return state.hasProperty (IDs::lengthInBeats); }

//==============================================================================
PatternGenerator::PatternGenerator (juce::ValueTree s, juce::UndoManager* um)
    : clipState (std::move (s)), undoManager (um)
{
}

juce::ValueTree PatternGenerator::getState() const
{
    // Invalid until a progression has been set; child lookups on it then find nothing.
    return clipState.getChildWithName (IDs::PATTERNGENERATOR);
}

juce::ValueTree PatternGenerator::getOrCreateProgression()
{
    auto gen = clipstate::getOrCreateChild (clipState, IDs::PATTERNGENERATOR, undoManager);
    return clipstate::getOrCreateChild (gen, IDs::PROGRESSION, undoManager);
}

void PatternGenerator::setChordProgressionFromChordNames (const juce::StringArray& names)
{
    auto prog = getOrCreateProgression();

    // Runs backwards because each removal shifts the children after it. Children of other types
    // stay.
    for (int i = prog.getNumChildren(); --i >= 0;)
        if (prog.getChild (i).hasType (IDs::PROGRESSIONITEM))
            prog.removeChild (i, undoManager);

    for (auto name : names)
    {
        name = name.trim();

        // Unusable names are skipped without notice, so there can be fewer items than names, or
        // none at all.
        if (! isValidChordName (name))
            continue;

        juce::ValueTree item (IDs::PROGRESSIONITEM);
        // No length is stored, so a new item plays for the default length until one is set.
        item.setProperty (IDs::chordName, name, nullptr);
        prog.appendChild (item, undoManager);
    }
}

std::vector<ProgressionItem> PatternGenerator::getChordProgression() const
{
    std::vector<ProgressionItem> items;

    for (auto child : getState().getChildWithName (IDs::PROGRESSION))
        if (child.hasType (IDs::PROGRESSIONITEM))
            items.emplace_back (child, undoManager);

    return items;
}

int PatternGenerator::getNumItems() const
{
    return (int) getChordProgression().size();
}

double PatternGenerator::getProgressionLengthInBeats() const
{
    double total = 0.0;

    for (auto& item : getChordProgression())
        total += item.getLengthInBeats();

    return total;
}

bool PatternGenerator::isChordQuality (const juce::String& q)
{
    // The match is exact and case-sensitive, as "M7" and "m7" are different chords. The empty
    // entry makes a bare root such as "C" valid.
    static const char* const qualities[] = { "", "maj", "M", "m", "min", "-", "dim", "o", "aug", "+",
                                             "sus", "sus2", "sus4", "5", "6", "m6", "7", "maj7", "M7",
                                             "m7", "min7", "dim7", "m7b5", "9", "maj9", "m9", "add9",
                                             "11", "m11", "13", "7sus4" };

    for (auto* candidate : qualities)
        if (q == candidate)
            return true;

    return false;
}

bool PatternGenerator::isValidChordName (const juce::String& nameIn)
{
    auto name = nameIn.trim();

    // Also guards the first-character test below, which needs at least one character.
    if (name.isEmpty())
        return false;

    // A chord symbol: a letter A-G, an optional accidental, a quality.
    if (juce::String ("ABCDEFG").containsChar (name[0]))
    {
        auto rest = name.substring (1);

        // For "Bb7" the rest is "b7": the accidental is dropped and "7" is found among the
        // qualities.
        if (rest.startsWithChar ('#') || rest.startsWithChar ('b'))
            if (isChordQuality (rest.substring (1)))
                return true;

        return isChordQuality (rest);
    }

    // A scale degree: optional accidental, a roman numeral all upper or all lower case,
    // a quality.
    auto degree = name;

    if (degree.startsWithChar ('#') || degree.startsWithChar ('b'))
        degree = degree.substring (1);

    static const char* const numerals[] = { "VII", "VI", "IV", "V", "III", "II", "I" };

    for (auto* numeral : numerals)
    {
        // Only these two forms are tried, so mixed case such as "Iv" fails. A numeral counts only
        // if all the text after it is a quality: "viim7b5" splits into "vii" and "m7b5". "VIII"
        // matches "VII", but the leftover "I" is no quality, and the shorter numerals fail the
        // same way.
        for (auto form : { juce::String (numeral), juce::String (numeral).toLowerCase() })
            if (degree.startsWith (form) && isChordQuality (degree.substring (form.length())))
                return true;
    }

    return false;
}

} // namespace tracktion::engine
