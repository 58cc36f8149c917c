/*
 * Checks that te::BlockMidiMessage gives the same answers as juce::MidiMessage for one table of
 * messages. messageTable builds the inputs and expectSameAnswers compares a block message with a
 * juce one query by query, so the tests differ in what they do first: convert, edit, copy and
 * move, or store in a te::MidiMessageArray. The juce object is the reference, so expected values
 * are computed, not written out. The tests share no state, since each builds its own table.
 */
#include "engine/model/BlockMidiMessage.h"
#include "engine/model/PluginRenderContext.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <vector>

namespace te = tracktion::engine;

namespace
{
    std::vector<juce::uint8> bytesOf (const juce::uint8* d, int n)  { return { d, d + n }; }

    // Gives 16 × 19 = 304 channel messages followed by 15 others, 319 in all. The tests loop over
    // whatever the table holds, so a message added here reaches each of them; the copy test pairs
    // every entry with every entry, so its work grows with the square of the size.
    std::vector<juce::MidiMessage> messageTable()
    {
        std::vector<juce::MidiMessage> t;

        for (int ch = 1; ch <= 16; ++ch)
        {
            t.push_back (juce::MidiMessage::noteOn (ch, 60, (juce::uint8) 100));
            // The flag-taking queries turn on this message: by default juce counts it as a
            // note-off, and as a note-on only for isNoteOn (true).
            t.push_back (juce::MidiMessage::noteOn (ch, 0, (juce::uint8) 0));       // velocity 0 note-on
            t.push_back (juce::MidiMessage::noteOn (ch, 127, (juce::uint8) 127));
            t.push_back (juce::MidiMessage::noteOff (ch, 64));
            t.push_back (juce::MidiMessage::noteOff (ch, 64, (juce::uint8) 33));
            t.push_back (juce::MidiMessage::controllerEvent (ch, 7, 99));
            t.push_back (juce::MidiMessage::controllerEvent (ch, 0x40, 64));
            t.push_back (juce::MidiMessage::controllerEvent (ch, 0x40, 63));
            t.push_back (juce::MidiMessage::controllerEvent (ch, 0x42, 127));
            t.push_back (juce::MidiMessage::controllerEvent (ch, 0x43, 0));
            t.push_back (juce::MidiMessage::pitchWheel (ch, 0));
            t.push_back (juce::MidiMessage::pitchWheel (ch, 8192));
            t.push_back (juce::MidiMessage::pitchWheel (ch, 16383));
            t.push_back (juce::MidiMessage::aftertouchChange (ch, 61, 45));
            t.push_back (juce::MidiMessage::channelPressureChange (ch, 77));
            t.push_back (juce::MidiMessage::programChange (ch, 12));
            t.push_back (juce::MidiMessage::allNotesOff (ch));
            t.push_back (juce::MidiMessage::allSoundOff (ch));
            t.push_back (juce::MidiMessage::allControllersOff (ch));
        }

        const juce::uint8 shortSysex[] = { 1, 2, 3 };
        t.push_back (juce::MidiMessage::createSysExMessage (shortSysex, 3));     // five bytes: held inline

        juce::uint8 longSysex[40];
        for (int i = 0; i < 40; ++i)
            longSysex[i] = (juce::uint8) (i * 3 & 0x7f);
        t.push_back (juce::MidiMessage::createSysExMessage (longSysex, 40));     // on the heap

        t.push_back (juce::MidiMessage::masterVolume (0.5f));                    // eight bytes: the inline limit
        t.push_back (juce::MidiMessage::tempoMetaEvent (500000));
        t.push_back (juce::MidiMessage::endOfTrack());
        t.push_back (juce::MidiMessage::textMetaEvent (1, "a meta text longer than eight bytes"));
        t.push_back (juce::MidiMessage::timeSignatureMetaEvent (3, 4));
        t.push_back (juce::MidiMessage::midiClock());
        t.push_back (juce::MidiMessage::midiStart());
        t.push_back (juce::MidiMessage::midiStop());
        t.push_back (juce::MidiMessage::midiContinue());
        t.push_back (juce::MidiMessage::songPositionPointer (100));
        t.push_back (juce::MidiMessage::quarterFrame (2, 5));
        t.push_back (juce::MidiMessage (0xfe));                                  // active sense
        t.push_back (juce::MidiMessage());                                       // empty sysex

        // Stamps start at -3.0 and step by 0.25, so negative times, zero (at i = 12) and positive
        // times occur. Multiples of 0.25 are exact in a double, which lets the time checks ask for
        // equality.
        for (size_t i = 0; i < t.size(); ++i)
            t[i].setTimeStamp (0.25 * (double) i - 3.0);

        return t;
    }

    // Takes j as the reference. Getters that mean something for one kind of message only are
    // called behind the matching query on j, so they are not asked of the wrong kind; a
    // disagreement about the kind itself already fails in the comparison of that query.
    void expectSameAnswers (const te::BlockMidiMessage& b, const juce::MidiMessage& j)
    {
        // ASSERT_EQ leaves this helper at once when the sizes differ, but the calling test carries
        // on with its next step.
        ASSERT_EQ (b.getRawDataSize(), j.getRawDataSize());
        EXPECT_EQ (bytesOf (b.getRawData(), b.getRawDataSize()), bytesOf (j.getRawData(), j.getRawDataSize()));
        EXPECT_EQ (b.getTimeStamp(), j.getTimeStamp());

        EXPECT_EQ (b.getChannel(), j.getChannel());
        for (int ch = 1; ch <= 16; ++ch)
            EXPECT_EQ (b.isForChannel (ch), j.isForChannel (ch)) << ch;

        EXPECT_EQ (b.isNoteOn(), j.isNoteOn());
        EXPECT_EQ (b.isNoteOn (true), j.isNoteOn (true));
        EXPECT_EQ (b.isNoteOff(), j.isNoteOff());
        EXPECT_EQ (b.isNoteOff (false), j.isNoteOff (false));
        EXPECT_EQ (b.isNoteOnOrOff(), j.isNoteOnOrOff());
        // Bytes past a message's size are not its own: only what it holds is compared.
        if (j.getRawDataSize() >= 2)
            EXPECT_EQ (b.getNoteNumber(), j.getNoteNumber());
        EXPECT_EQ (b.getVelocity(), j.getVelocity());
        EXPECT_EQ (b.getFloatVelocity(), j.getFloatVelocity());

        EXPECT_EQ (b.isController(), j.isController());
        if (j.isController())
            EXPECT_EQ (b.getControllerNumber(), j.getControllerNumber());
        EXPECT_EQ (b.isControllerOfType (7), j.isControllerOfType (7));
        EXPECT_EQ (b.isSustainPedalOn(), j.isSustainPedalOn());
        EXPECT_EQ (b.isSustainPedalOff(), j.isSustainPedalOff());
        EXPECT_EQ (b.isSostenutoPedalOn(), j.isSostenutoPedalOn());
        EXPECT_EQ (b.isSostenutoPedalOff(), j.isSostenutoPedalOff());
        EXPECT_EQ (b.isSoftPedalOn(), j.isSoftPedalOn());
        EXPECT_EQ (b.isSoftPedalOff(), j.isSoftPedalOff());
        EXPECT_EQ (b.isAllNotesOff(), j.isAllNotesOff());
        EXPECT_EQ (b.isAllSoundOff(), j.isAllSoundOff());
        EXPECT_EQ (b.isResetAllControllers(), j.isResetAllControllers());

        EXPECT_EQ (b.isPitchWheel(), j.isPitchWheel());
        if (j.isPitchWheel())       EXPECT_EQ (b.getPitchWheelValue(), j.getPitchWheelValue());
        if (j.isController())       EXPECT_EQ (b.getControllerValue(), j.getControllerValue());
        EXPECT_EQ (b.isAftertouch(), j.isAftertouch());
        if (j.isAftertouch())       EXPECT_EQ (b.getAfterTouchValue(), j.getAfterTouchValue());
        EXPECT_EQ (b.isChannelPressure(), j.isChannelPressure());
        if (j.isChannelPressure())  EXPECT_EQ (b.getChannelPressureValue(), j.getChannelPressureValue());
        EXPECT_EQ (b.isProgramChange(), j.isProgramChange());
        if (j.isProgramChange())    EXPECT_EQ (b.getProgramChangeNumber(), j.getProgramChangeNumber());

        EXPECT_EQ (b.isSysEx(), j.isSysEx());
        EXPECT_EQ (b.getSysExDataSize(), j.getSysExDataSize());
        // The two objects keep their bytes in separate places, so only whether the pointers are
        // null is compared. Data and size leave out the framing 0xf0 and 0xf7: the five-byte
        // message gives three.
        EXPECT_EQ (b.getSysExData() == nullptr, j.getSysExData() == nullptr);
        if (j.isSysEx())
            EXPECT_EQ (bytesOf (b.getSysExData(), b.getSysExDataSize()), bytesOf (j.getSysExData(), j.getSysExDataSize()));

        EXPECT_EQ (b.isMetaEvent(), j.isMetaEvent());
        EXPECT_EQ (b.getMetaEventType(), j.getMetaEventType());
        EXPECT_EQ (b.isTrackMetaEvent(), j.isTrackMetaEvent());
        EXPECT_EQ (b.isEndOfTrackMetaEvent(), j.isEndOfTrackMetaEvent());
        EXPECT_EQ (b.isTextMetaEvent(), j.isTextMetaEvent());
        EXPECT_EQ (b.isActiveSense(), j.isActiveSense());
        EXPECT_EQ (b.isMidiClock(), j.isMidiClock());
        EXPECT_EQ (b.isMidiStart(), j.isMidiStart());
        EXPECT_EQ (b.isMidiStop(), j.isMidiStop());
        EXPECT_EQ (b.isMidiContinue(), j.isMidiContinue());
        EXPECT_EQ (b.isSongPositionPointer(), j.isSongPositionPointer());
        EXPECT_EQ (b.isQuarterFrame(), j.isQuarterFrame());
        EXPECT_EQ (b.getDescription(), j.getDescription());
    }
}

TEST (EngineBlockMidiMessage, AnswersEveryQueryAsJuceMidiMessageDoes)
{
    for (const auto& j : messageTable())
    {
        SCOPED_TRACE (j.getDescription().toStdString());
        const te::BlockMidiMessage b (j);
        expectSameAnswers (b, j);

        // Back to juce::MidiMessage: the same bytes and time.
        const juce::MidiMessage back = b;
        expectSameAnswers (b, back);
    }
}

// Makes the same edit on a juce message and a block message built from one original, then compares
// them. Fresh objects are made for each value, so edits do not build up. Messages that an edit
// does not fit, such as setVelocity on a clock, must agree too.
TEST (EngineBlockMidiMessage, EditsChangeTheBytesAsJuceMidiMessageEditsDo)
{
    for (const auto& original : messageTable())
    {
        SCOPED_TRACE (original.getDescription().toStdString());

        for (int ch : { 1, 9, 16 })
        {
            auto j = original;
            te::BlockMidiMessage b (original);
            j.setChannel (ch);
            b.setChannel (ch);
            expectSameAnswers (b, j);
        }

        // A note number has seven bits, so 200 does not fit; juce keeps the low seven, 200 & 127 =
        // 72, and the block message has to match.
        for (int note : { 0, 61, 127, 200 })
        {
            auto j = original;
            te::BlockMidiMessage b (original);
            j.setNoteNumber (note);
            b.setNoteNumber (note);
            expectSameAnswers (b, j);
        }

        // Velocities scale to 0..127: 0.004 × 127 = 0.508 rounds to 1 and 0.5 × 127 = 63.5 is a
        // tie, so a different rounding would show. At 0.0 a note-on turns into the velocity 0
        // form.
        for (float v : { 0.0f, 0.004f, 0.5f, 1.0f })
        {
            auto j = original;
            te::BlockMidiMessage b (original);
            j.setVelocity (v);
            b.setVelocity (v);
            expectSameAnswers (b, j);
        }

        // Factors above 1 can reach the upper limit: 100 × 1.3 = 130 is held at 127, while 33 ×
        // 1.3 = 42.9 becomes 43.
        for (float f : { 0.0f, 0.5f, 1.3f, 4.0f })
        {
            auto j = original;
            te::BlockMidiMessage b (original);
            j.multiplyVelocity (f);
            b.multiplyVelocity (f);
            expectSameAnswers (b, j);
        }

        auto j = original;
        te::BlockMidiMessage b (original);
        j.addToTimeStamp (1.5);
        b.addToTimeStamp (1.5);
        expectSameAnswers (b, j);
        expectSameAnswers (b.withTimeStamp (-2.0), j.withTimeStamp (-2.0));
    }
}

TEST (EngineBlockMidiMessage, CopiesAndMovesKeepTheirOwnBytes)
{
    const auto table = messageTable();

    for (const auto& j : table)
    {
        SCOPED_TRACE (j.getDescription().toStdString());
        const te::BlockMidiMessage b (j);

        te::BlockMidiMessage copy (b);
        expectSameAnswers (copy, j);

        // A copy's edits leave its source alone, inline or on the heap.
        copy.setChannel (3);
        copy.setTimeStamp (9.0);
        expectSameAnswers (b, j);

        // Assignment over each kind of message (inline over heap, heap over inline, ...).
        for (const auto& other : table)
        {
            te::BlockMidiMessage target (other);
            target = b;
            expectSameAnswers (target, j);
        }

        // Source and destination are the same object here. An assignment that released its heap
        // bytes before copying them would lose the content of the long messages.
        te::BlockMidiMessage self (j);
        auto& alias = self;
        self = alias;
        expectSameAnswers (self, j);

        // After the move, copy may hold anything, but it must still accept an assignment, which
        // the next line relies on. The moved value carries the edits made above (time 9.0, and
        // channel 3 where the message has one), so it is later compared with target and not with
        // j.
        te::BlockMidiMessage moved (std::move (copy));
        copy = b;
        expectSameAnswers (copy, j);

        te::BlockMidiMessage target;
        target = std::move (moved);
        moved = target;
        expectSameAnswers (moved, target);
    }
}

TEST (EngineBlockMidiMessage, BlockListKeepsMessagesInOrderWithTheirBytes)
{
    const auto table = messageTable();
    te::MidiMessageArray list;

    // Times fall as i rises: entry 0 gets 0.319 and the last gets 0.001, so sorting has to reverse
    // the whole list. No two times are equal, which leaves one possible order. The comparison
    // below includes getTimeStamp, so each message is expected to keep its stamp from the table,
    // apart from the time passed here.
    for (size_t i = 0; i < table.size(); ++i)
        list.addMidiMessage (table[i], (double) (table.size() - i) * 0.001);

    // The list grows (its messages move) and sorts (they move again).
    list.sortByTimestamp();
    ASSERT_EQ (list.size(), (int) table.size());

    for (int i = 0; i < list.size(); ++i)
    {
        // Position 0 holds table entry 318. The size assertion above keeps this unsigned
        // subtraction from going below zero.
        const auto& j = table[table.size() - 1 - (size_t) i];
        expectSameAnswers (list.messages.getReference (i).message, j);
    }
}
