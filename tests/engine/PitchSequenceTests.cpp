/*
 * Checks the key changes of an edit and the scales they refer to. A pitch sequence starts with one
 * default pitch, keeps inserted ones in beat order and answers which is in force at a beat; undo
 * and redo must restore both its state and the objects callers hold. The scale tests need no edit:
 * they compare names, types and semitone steps directly.
 */
#include "engine/model/tempo/PitchSequence.h"

#include <gtest/gtest.h>

namespace te = tracktion::engine;
using te::BeatPosition;
using te::Scale;

TEST (EnginePitchSequence, KeyChangesInsertAndUndo)
{
    juce::ValueTree edit ("EDIT");
    juce::UndoManager undo;
    te::PitchSequence pitches (edit, &undo);

    ASSERT_EQ (pitches.getNumPitches(), 1);
    EXPECT_EQ (pitches.getPitch (0)->getPitch(), 0);
    EXPECT_EQ (pitches.getPitch (0)->getScale(), Scale::major);

    auto initial = pitches.state.createCopy();
    undo.beginNewTransaction();
    auto d = pitches.insertPitch (BeatPosition::fromBeats (16.0), 14, Scale::dorian);   // D, taken modulo 12
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getScale(), Scale::dorian);
    // No scale is given, so it comes from the pitch in force at beat 8. That is the initial major
    // one, since the dorian change only starts at 16.
    auto a = pitches.insertPitch (BeatPosition::fromBeats (8.0), 9);

    ASSERT_EQ (pitches.getNumPitches(), 3);
    EXPECT_EQ (pitches.getPitch (1), a.get());   // in beat order
    EXPECT_EQ (d->getPitch(), 2);
    EXPECT_EQ (a->getScale(), Scale::major);     // the scale in force where it was inserted
    EXPECT_EQ (&pitches.getPitchAt (BeatPosition::fromBeats (20.0)), d.get());
    // Beat 7.9 is still before the change at 8, so the initial pitch applies.
    EXPECT_EQ (&pitches.getPitchAt (BeatPosition::fromBeats (7.9)), pitches.getPitch (0));
    EXPECT_EQ (pitches.insertPitch (BeatPosition::fromBeats (-1.0), 3), nullptr);

    auto changed = pitches.state.createCopy();
    undo.undo();
    EXPECT_TRUE (pitches.state.isEquivalentTo (initial));
    EXPECT_EQ (pitches.getNumPitches(), 1);
    undo.redo();
    EXPECT_TRUE (pitches.state.isEquivalentTo (changed));
    // Redo brings back the same object, now at index 2 behind the pitches at beats 0 and 8.
    EXPECT_EQ (pitches.getPitch (2), d.get());
}

TEST (EngineScale, NamesAndTypes)
{
    auto names = Scale::getScaleStrings();
    ASSERT_EQ (names.size(), (int) Scale::numScaleTypes);
    EXPECT_EQ (names[0], "Major");
    EXPECT_EQ (names[1], "Minor");

    for (int i = 0; i < names.size(); ++i)
    {
        // The list of names is in enum order, so an index doubles as a type, and lookup ignores
        // case.
        EXPECT_EQ (Scale::getTypeFromName (names[i]), (Scale::ScaleType) i);
        EXPECT_EQ (Scale::getTypeFromName (names[i].toUpperCase()), (Scale::ScaleType) i);
        EXPECT_EQ (Scale (Scale::getTypeFromName (names[i])).getName(), names[i]);
    }

    EXPECT_EQ (Scale::getTypeFromName ("Dorian"), Scale::dorian);
    // Unknown and empty names fall back to major instead of failing.
    EXPECT_EQ (Scale::getTypeFromName ("blues"), Scale::major);
    EXPECT_EQ (Scale::getTypeFromName (""), Scale::major);
}

TEST (EngineScale, StepsAreTheModesOfTheMajorScale)
{
    // Each mode of the major scale is the major scale's steps started on its own degree.
    const int major[] = { 0, 2, 4, 5, 7, 9, 11 };
    const Scale::ScaleType modes[] = { Scale::ionian, Scale::dorian, Scale::phrygian, Scale::lydian,
                                       Scale::mixolydian, Scale::aeolian, Scale::locrian };

    for (int degree = 0; degree < 7; ++degree)
    {
        // For dorian, degree 1, subtracting major[1] = 2 gives 0, 2, 3, 5, 7, 9 and, for the
        // wrapped root, (0 - 2 + 12) % 12 = 10.
        juce::Array<int> expected;
        for (int i = 0; i < 7; ++i)
            expected.add ((major[(degree + i) % 7] - major[degree] + 12) % 12);

        EXPECT_EQ (Scale (modes[degree]).getSteps(), expected) << degree;
    }

    EXPECT_EQ (Scale (Scale::minor).getSteps(), Scale (Scale::aeolian).getSteps());
    EXPECT_TRUE (Scale (Scale::harmonicMinor).containsInterval (11));
    EXPECT_FALSE (Scale (Scale::minor).containsInterval (-1));   // −1 is the 11th semitone
}
