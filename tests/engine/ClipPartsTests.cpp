// The clip parts that live on a value tree alone: loop info, warp markers, step patterns,
// chord progressions, source references, audio files and clip effects.
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/ClipEffect.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/LoopInfo.h"
#include "engine/model/clips/PatternGenerator.h"
#include "engine/model/clips/SourceFileReference.h"
#include "engine/model/clips/StepChannel.h"
#include "engine/model/clips/StepPattern.h"
#include "engine/model/clips/WarpTimeManager.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;
namespace IDs = tracktion::engine::IDs;

namespace clip_parts_tests
{
    /** Runs a change inside one transaction, then checks that undo gives back the tree
        before it and redo the tree after it, exactly. */
    template <typename Fn>
    void expectUndoRedoExact (juce::ValueTree root, juce::UndoManager& um, Fn&& change)
    {
        // createCopy() is deep and detached, so later edits of root cannot alter the snapshot. The
        // by-value root still refers to the caller's tree.
        auto before = root.createCopy();
        // Without a new transaction the undo below could also take back earlier edits. The change
        // must write through this same um, or undo cannot restore the tree.
        um.beginNewTransaction ("change");
        change();
        auto after = root.createCopy();
        // Guards against an empty check: if nothing changed, undo could look exact without doing
        // anything. A failed ASSERT leaves this helper only, not the calling test.
        ASSERT_FALSE (after.isEquivalentTo (before)) << "the change changed nothing";

        ASSERT_TRUE (um.undo());
        EXPECT_TRUE (root.isEquivalentTo (before)) << root.toXmlString() << "\nexpected\n" << before.toXmlString();
        // Ends on the redo, so the change is in place on return and callers can go on to check its
        // result.
        ASSERT_TRUE (um.redo());
        EXPECT_TRUE (root.isEquivalentTo (after)) << root.toXmlString() << "\nexpected\n" << after.toXmlString();
    }
}

using clip_parts_tests::expectUndoRedoExact;

//==============================================================================
TEST (EngineClipLoopInfo, CopyIsDetachedAndWritesBackThroughTheOwnersUndo)
{
    juce::UndoManager um;
    juce::ValueTree clip (IDs::AUDIOCLIP);
    juce::ValueTree li (IDs::LOOPINFO);
    clip.appendChild (li, nullptr);
    te::LoopInfo view (li, &um);

    // The copy holds its own values and no link to the clip's undo, so its setters record nothing
    // in um.
    te::LoopInfo copy (view);
    copy.setNumBeats (8.0);
    copy.setOneShot (true);
    copy.setNumerator (3);
    copy.setDenominator (4);
    copy.setRootNote (14); // stored as a pitch class: 14 mod 12
    EXPECT_EQ (view.getNumBeats(), 0.0) << "editing a copy must not touch the clip";
    EXPECT_FALSE (um.canUndo());

    // The comparison is on the whole clip, so it covers the loop info child that copyFrom() writes
    // to.
    expectUndoRedoExact (clip, um, [&] { view.copyFrom (copy); });
    EXPECT_EQ (view.getNumBeats(), 8.0);
    EXPECT_TRUE (view.isOneShot());
    EXPECT_EQ (view.getNumerator(), 3);
    EXPECT_EQ (view.getRootNote(), 2);
}

TEST (EngineClipLoopInfo, BpmFromBeatsAndLength)
{
    // A zero beat count or a zero length gives 0 BPM, so the division by the length must not be
    // reached for 0 seconds. As a plain case, 3 beats in 2 s are 3 / (2 / 60) = 90.
    struct Case { double beats, seconds, bpm; };
    // bpm = beats per minute: beats / (seconds / 60)
    const Case cases[] = { { 4.0, 2.0, 120.0 }, { 16.0, 8.0, 120.0 }, { 3.0, 2.0, 90.0 },
                           { 0.0, 2.0, 0.0 }, { 4.0, 0.0, 0.0 } };

    for (auto& c : cases)
    {
        // A loop info without a clip tree or undo manager is usable on its own.
        te::LoopInfo li;
        li.setNumBeats (c.beats);
        EXPECT_DOUBLE_EQ (li.getBpm (c.seconds), c.bpm) << c.beats << " beats in " << c.seconds << " s";
    }
}

//==============================================================================
class EngineWarpTime : public ::testing::Test
{
protected:
    juce::UndoManager um;
    juce::ValueTree clip { IDs::AUDIOCLIP };
    // Built from clip and um, so it must stay declared after them. The callback supplies the
    // source length, 4 s here, which sets the end marker and the warped end when there are no
    // markers.
    te::WarpTimeManager warp { clip, &um, [] { return 4.0; } };

    // Source time comes first and warp time second; swapping them would still compile.
    static te::WarpMarker marker (double s, double w)
    {
        return { te::TimePosition::fromSeconds (s), te::TimePosition::fromSeconds (w) };
    }
};

TEST_F (EngineWarpTime, MarkersStayInWarpOrderAndMapLinearlyBetween)
{
    warp.ensureEndMarkers();                         // (0,0) and (4,4)
    EXPECT_EQ (warp.insertMarker (marker (2.0, 3.0)), 1);
    // Goes in by warp time: 1.5 lies before 3.0, so it takes index 1 and pushes the earlier marker
    // to index 2.
    EXPECT_EQ (warp.insertMarker (marker (1.0, 1.5)), 1);
    ASSERT_EQ (warp.getNumMarkers(), 4);

    struct Case { double warpTime, sourceTime; };
    // segments: w 0..1.5 -> s 0..1; w 1.5..3 -> s 1..2; w 3..4 -> s 2..4; outside at speed 1
    const Case cases[] = { { 0.75, 0.5 }, { 1.5, 1.0 }, { 2.25, 1.5 }, { 3.5, 3.0 }, { 5.0, 5.0 }, { -1.0, -1.0 } };

    // Each pair is checked in both directions, so the two mappings must be inverses. Warp 2.25 is
    // half way through 1.5..3 and gives source 1.5, half way through 1..2. Beyond the last marker,
    // warp 5 gives 4 + 1 = 5.
    for (auto& c : cases)
    {
        EXPECT_NEAR (warp.warpTimeToSourceTime (te::TimePosition::fromSeconds (c.warpTime)).inSeconds(), c.sourceTime, 1e-12);
        EXPECT_NEAR (warp.sourceTimeToWarpTime (te::TimePosition::fromSeconds (c.sourceTime)).inSeconds(), c.warpTime, 1e-12);
    }

    EXPECT_EQ (warp.getWarpedStart().inSeconds(), 0.0);
    EXPECT_EQ (warp.getWarpedEnd().inSeconds(), 4.0);
}

TEST_F (EngineWarpTime, MoveIsHeldBetweenNeighboursAndEveryVerbUndoesExactly)
{
    warp.ensureEndMarkers();
    warp.insertMarker (marker (2.0, 2.0));
    // Drops the set-up from the history, leaving only the verbs under test to undo.
    um.clearUndoHistory();

    expectUndoRedoExact (clip, um, [&] { warp.insertMarker (marker (3.0, 3.2)); });
    // Marker 1 is asked to go to 9 s but stops at its right neighbour's warp time, 3.2. The call
    // returns the time actually taken. The inner check runs once, because redo replays the
    // recorded change and not the lambda.
    expectUndoRedoExact (clip, um, [&] { EXPECT_EQ (warp.moveMarker (1, te::TimePosition::fromSeconds (9.0)).inSeconds(), 3.2); });
    expectUndoRedoExact (clip, um, [&] { warp.removeMarker (0); });
    expectUndoRedoExact (clip, um, [&] { warp.removeAllMarkers(); });
    EXPECT_EQ (warp.getNumMarkers(), 0);
    EXPECT_EQ (warp.getWarpedEnd().inSeconds(), 4.0) << "without markers the warped end is the source's end";
}

//==============================================================================
TEST (EngineStepPattern, CellsKeepTheirValuesAndDefaults)
{
    juce::UndoManager um;
    juce::ValueTree p (IDs::PATTERN);
    te::StepPattern pattern (p, &um);

    // The tree is still empty here, so these are the defaults: 16 steps of a quarter beat.
    EXPECT_EQ (pattern.getNumNotes(), 16);
    EXPECT_EQ (pattern.getNoteLength().inBeats(), 0.25);

    // Writing to row 2 also brings rows 0 and 1 into being, which is why three children are
    // counted at the end.
    expectUndoRedoExact (p, um, [&] { pattern.setNote (2, 5, true); });
    EXPECT_TRUE (pattern.getNote (2, 5));
    EXPECT_FALSE (pattern.getNote (2, 4));
    EXPECT_FALSE (pattern.getNote (0, 5)) << "rows before a written row are empty";
    // Switching a cell on does not need a velocity; until one is set, the default is read.
    EXPECT_EQ (pattern.getVelocity (2, 5), te::StepPattern::defaultVelocity);

    // 300 is over the top of the range and is held at 127, as read back below.
    expectUndoRedoExact (p, um, [&] { pattern.setVelocity (2, 5, 300); });
    expectUndoRedoExact (p, um, [&] { pattern.setGate (2, 5, 2.5); });
    expectUndoRedoExact (p, um, [&] { pattern.setProbability (2, 5, 0.25f); });
    EXPECT_EQ (pattern.getVelocity (2, 5), 127);
    EXPECT_EQ (pattern.getGate (2, 5), 2.5);
    EXPECT_EQ (pattern.getProbability (2, 5), 0.25f);
    // Setting step 5 must fill or skip steps 0 to 4 in a way that still reads as the default.
    EXPECT_EQ (pattern.getVelocity (2, 1), te::StepPattern::defaultVelocity) << "earlier steps keep the default";

    // Two setters in one transaction, so a single undo takes back both. The length below is then
    // 32 steps × 0.5 = 16 beats.
    expectUndoRedoExact (p, um, [&] { pattern.setNumNotes (32); pattern.setNoteLength (te::BeatDuration::fromBeats (0.5)); });
    EXPECT_EQ (pattern.getLengthInBeats().inBeats(), 16.0);

    pattern.setNote (0, 0, true);
    // The cells on are (2, 5) from the start of the test and (0, 0) just now.
    EXPECT_EQ (pattern.countNotesOn(), 2);
    expectUndoRedoExact (p, um, [&] { pattern.clear(); });
    EXPECT_EQ (pattern.countNotesOn(), 0);
    EXPECT_EQ (p.getNumChildren(), 3) << "clearing keeps the rows";
    // Clearing resets the gate too: 2.5 falls back to the default of 1.0.
    EXPECT_EQ (pattern.getGate (2, 5), 1.0);
}

TEST (EngineStepPattern, AWholeRowIsSetInOneChange)
{
    juce::UndoManager um;
    juce::ValueTree p (IDs::PATTERN);
    te::StepPattern pattern (p, &um);
    // Switched on first so that the row has something to lose: step 7 must be off after the whole
    // row is set.
    pattern.setNote (1, 7, true);

    juce::BigInteger cells;
    cells.setBit (0);
    cells.setBit (4);
    cells.setBit (600);   // past the longest pattern: ignored
    // Row 1 takes exactly the given bits, 0 and 4, as one undoable change.
    expectUndoRedoExact (p, um, [&] { pattern.setNotes (1, cells); });

    for (int step = 0; step < 16; ++step)
        EXPECT_EQ (pattern.getNote (1, step), step == 0 || step == 4) << step;

    EXPECT_EQ (pattern.countNotesOn(), 2) << "the row's earlier cells are replaced";
    EXPECT_FALSE (pattern.getNote (0, 0)) << "other rows stay empty";

    // Starts an empty transaction, so the count shows what this one call records. Bit 600 is in
    // the set again and must not count as a difference.
    um.beginNewTransaction();
    pattern.setNotes (1, cells);
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 0) << "the same row again changes nothing";
}

TEST (EngineStepPattern, ChannelDefaultsAndDisplayName)
{
    juce::UndoManager um;
    juce::ValueTree c (IDs::CHANNEL);
    te::StepChannel channel (c, &um);

    // An untouched channel reads note 60, shown as C3. Octaves are numbered from that, so note 36,
    // two octaves lower, is C1.
    EXPECT_EQ (channel.getNoteNumber(), 60);
    EXPECT_EQ (channel.getDisplayName(), "C3");
    channel.setNoteNumber (36);
    EXPECT_EQ (channel.getDisplayName(), "C1");
    // A name of its own takes the place of the note name in the display, while the stored note
    // stays 36.
    channel.setName ("Kick");
    EXPECT_EQ (channel.getDisplayName(), "Kick");
    EXPECT_EQ ((int) c[IDs::note], 36);
}

//==============================================================================
TEST (EnginePatternGenerator, KeepsTheNamesItUnderstandsInOrder)
{
    juce::UndoManager um;
    juce::ValueTree clip (IDs::CHORDCLIP);
    te::PatternGenerator gen (clip, &um);

    // Mixes numerals and chord names with three entries to drop: "H", "Xyz" and the empty string.
    // The spaces around "F#m" are trimmed, so 11 names go in and 8 come out in the same order.
    juce::StringArray names { "I", "vi", "Am7", " F#m ", "Bbmaj7", "bVII", "H", "IV", "Xyz", "Cdim7", "" };
    expectUndoRedoExact (clip, um, [&] { gen.setChordProgressionFromChordNames (names); });

    juce::StringArray kept;
    for (auto& item : gen.getChordProgression())
        kept.add (item.getChordName());

    EXPECT_EQ (kept, juce::StringArray ({ "I", "vi", "Am7", "F#m", "Bbmaj7", "bVII", "IV", "Cdim7" }));

    auto items = gen.getChordProgression();
    // The default length is not written to the tree, so an item can tell a default from a length
    // that was set.
    EXPECT_FALSE (items[0].isLengthInBeatsStored());
    // Items are views onto the clip's tree, not detached copies: setting a length on one changes
    // the clip and can be undone.
    expectUndoRedoExact (clip, um, [&] { items[1].setLengthInBeats (2.0); });
    // 7 items at the default 4 beats and one of 2
    EXPECT_EQ (gen.getProgressionLengthInBeats(), 7 * te::ProgressionItem::defaultLengthInBeats + 2.0);

    // Setting a progression replaces the old one; it does not append to it.
    gen.setChordProgressionFromChordNames ({ "V" });
    EXPECT_EQ (gen.getNumItems(), 1);
}

//==============================================================================
class EngineSourceFileReference : public qtest::TempHomeTest {};

TEST_F (EngineSourceFileReference, ResolvesTheThreeForms)
{
    // Neither file is created here, so resolving works on paths alone and does not need the file
    // to exist.
    auto editFile = home().getChildFile ("songs/a/session.tracktionedit");
    auto itemFile = home().getChildFile ("library/take.wav");

    // The context carries what a stored string cannot: the edit file that relative paths start
    // from, and a lookup from project item to file. An unknown id gives an empty File.
    te::SourceFileReference::Context ctx { editFile, [&] (te::ProjectItemID id)
    {
        return id == te::ProjectItemID (12, 34) ? itemFile : juce::File();
    } };

    struct Case { juce::String source; juce::File expected; };
    // Relative paths start at the folder of the edit file, songs/a, so "./audio/x.wav" lands
    // inside it and "../shared/y.wav" goes one level up to songs/shared. Number pairs such as
    // "12/34" go to the lookup instead.
    const Case cases[] = {
        { "12/34", itemFile },
        { "12/35", {} },
        { home().getChildFile ("abs.wav").getFullPathName(), home().getChildFile ("abs.wav") },
        { "./audio/x.wav", home().getChildFile ("songs/a/audio/x.wav") },
        { "../shared/y.wav", home().getChildFile ("songs/shared/y.wav") },
        { "", {} },
    };

    for (auto& c : cases)
        EXPECT_EQ (te::SourceFileReference::resolve (c.source, ctx), c.expected) << c.source;

    EXPECT_EQ (te::SourceFileReference::resolve ("./x.wav", {}), juce::File()) << "no edit file, no relative path";
}

TEST_F (EngineSourceFileReference, DirectReferencesRoundTripAndUndo)
{
    juce::UndoManager um;
    juce::ValueTree clip (IDs::AUDIOCLIP);
    auto editFile = home().getChildFile ("songs/a/session.tracktionedit");
    // The lookup is left empty, so after switching to a project reference only the source text is
    // checked, not a file.
    te::SourceFileReference ref (clip, &um, { editFile, {} }, IDs::source);

    auto inside = home().getChildFile ("songs/a/audio/x.wav");
    auto beside = home().getChildFile ("songs/b/y.wav");

    expectUndoRedoExact (clip, um, [&] { ref.setToDirectFileReference (inside, true); });
    EXPECT_EQ (ref.getSource(), "./audio/x.wav");
    EXPECT_EQ (ref.getFile(), inside);
    EXPECT_FALSE (ref.isUsingProjectReference());

    // A file outside the edit's folder can still be stored as a relative path, by climbing with
    // "..".
    ref.setToDirectFileReference (beside, true);
    EXPECT_EQ (ref.getSource(), "../b/y.wav");
    EXPECT_EQ (ref.getFile(), beside);

    // With false the full path is stored, even though a relative one exists.
    ref.setToDirectFileReference (beside, false);
    EXPECT_EQ (ref.getSource(), beside.getFullPathName());

    // The id replaces the path in the same source property, in the number/number form that
    // resolve() takes as a project item.
    expectUndoRedoExact (clip, um, [&] { ref.setToProjectFileReference (te::ProjectItemID (7, 9)); });
    EXPECT_EQ (ref.getSource(), "7/9");
    EXPECT_TRUE (ref.isUsingProjectReference());
}

//==============================================================================
class EngineAudioFile : public qtest::TempHomeTest {};

TEST_F (EngineAudioFile, ReadsRateLengthAndValidity)
{
    auto wav = home().getChildFile ("tone.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (440.0, 0.5f, 1.5, 48000.0, 1), 48000.0, 16));

    te::AudioFile f (wav);
    EXPECT_TRUE (f.isValid());
    EXPECT_EQ (f.getSampleRate(), 48000.0);
    EXPECT_EQ (f.getLengthInSamples(), 72000);  // 1.5 s at 48 kHz
    EXPECT_NEAR (f.getLength(), 1.5, 1e-9);
    EXPECT_EQ (f.getNumChannels(), 1);

    auto junk = home().getChildFile ("junk.wav");
    // The extension says wav but the content is text, so validity has to come from reading the
    // file and not from its name.
    ASSERT_TRUE (junk.replaceWithText ("not audio"));
    EXPECT_FALSE (te::AudioFile (junk).isValid());
    // An unreadable file has length 0, so callers get a number without checking validity first.
    EXPECT_EQ (te::AudioFile (junk).getLength(), 0.0);
    EXPECT_FALSE (te::AudioFile (home().getChildFile ("missing.wav")).isValid());
    EXPECT_FALSE (te::AudioFile().isValid());
}

//==============================================================================
TEST (EngineClipEffect, TypesRoundTripAndTheFilterHoldsItsPlugin)
{
    using T = te::ClipEffect::EffectType;

    // Covers the types that have a name to store; T::none is what an unknown name gives and is
    // checked separately below.
    for (auto t : { T::filter, T::stepVolume, T::invert, T::makeMono, T::tapeStartStop, T::reverse })
        EXPECT_EQ (te::ClipEffect::typeFromString (te::ClipEffect::typeToString (t)), t);

    // These strings are written to the tree as effectType, so changing one would make stored
    // effects read back as a different type or none.
    EXPECT_EQ (te::ClipEffect::typeToString (T::stepVolume), "stepVolume");
    EXPECT_EQ (te::ClipEffect::typeToString (T::tapeStartStop), "tapeStartStop");
    EXPECT_EQ (te::ClipEffect::typeFromString ("step_volume"), T::none);

    juce::UndoManager um;
    juce::ValueTree clip (IDs::AUDIOCLIP);
    juce::ValueTree list (IDs::EFFECTS);
    clip.appendChild (list, nullptr);

    // Index -1 appends. The next call inserts at 0, so the filter ends up before the invert effect
    // although it was created later.
    expectUndoRedoExact (clip, um, [&] { te::ClipEffect::createEffectAndAddToValueTree (list, T::invert, -1, &um); });
    expectUndoRedoExact (clip, um, [&] { te::ClipEffect::createEffectAndAddToValueTree (list, T::filter, 0, &um); });

    ASSERT_EQ (list.getNumChildren(), 2);
    auto filter = list.getChild (0);
    EXPECT_EQ (filter[IDs::effectType].toString(), "filter");
    // The filter's PLUGIN child is made with the effect inside the same undoable change, so one
    // undo removes both and one redo restores both.
    auto plugin = filter.getChildWithName ("PLUGIN");
    ASSERT_TRUE (plugin.isValid());
    EXPECT_EQ (plugin["type"].toString(), "lowpass");
    EXPECT_EQ (plugin["mode"].toString(), "lowpass");
    EXPECT_EQ ((double) plugin["frequency"], te::ClipEffect::defaultFilterFrequency);
    EXPECT_EQ (list.getChild (1)[IDs::effectType].toString(), "invert");
}
