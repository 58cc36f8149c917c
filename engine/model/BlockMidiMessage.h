/*
 * Stores one MIDI message either inside the object or in a malloc'd block, with the size field
 * alone deciding which of the two is live. The constructors set size before the bytes are placed,
 * and copying, moving and destruction all ask isHeapAllocated() before they touch the storage. The
 * queries read through getRawData() and the setters write through writableData(), so neither needs
 * to know where the bytes are. Queries look at fixed byte positions and mostly test the status
 * byte first; the plain value getters leave that test to the caller.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace tracktion::engine
{

/** One MIDI message of a block's list: the same bytes and time stamp as a juce::MidiMessage
    (short messages, sysex and meta events of any size), with every query, copy and
    destruction compiled inline where it is used. Up to eight bytes are held in the
    message itself, so copying or dropping a short message never touches the heap; longer
    ones keep their bytes in a heap block of their own.

    The queries answer exactly as juce::MidiMessage's of the same name do. It converts
    both ways with juce::MidiMessage for the code that hands messages to JUCE. */
class BlockMidiMessage
{
public:
    /** An empty sysex (F0 F7), as a default juce::MidiMessage is. */
    BlockMidiMessage() noexcept
    {
        data.bytes[0] = 0xf0;
        data.bytes[1] = 0xf7;
    }

    /** A three-byte message, as juce::MidiMessage (byte1, byte2, byte3, time) makes it. */
    BlockMidiMessage (int byte1, int byte2, int byte3, double time = 0) noexcept
        : timeStamp (time), size (3)
    {
        data.bytes[0] = (juce::uint8) byte1;
        data.bytes[1] = (juce::uint8) byte2;
        data.bytes[2] = (juce::uint8) byte3;
    }

    /** A copy of numBytes raw bytes. */
    BlockMidiMessage (const void* bytes, int numBytes, double time)
        : timeStamp (time), size (numBytes)
    {
        // With a count of zero nothing is copied and the storage keeps its null start value.
        // Otherwise allocate() can rely on size, which the initialiser list has already set.
        if (numBytes > 0)
            std::memcpy (allocate(), bytes, (size_t) numBytes);
    }

    // Left implicit, so a juce::MidiMessage can be handed over wherever a block message is
    // expected. The bytes are copied.
    BlockMidiMessage (const juce::MidiMessage& m)
        : BlockMidiMessage (m.getRawData(), m.getRawDataSize(), m.getTimeStamp()) {}

    BlockMidiMessage (const BlockMidiMessage& other)
        : timeStamp (other.timeStamp), size (other.size)
    {
        // size was copied in the initialiser list, so this test answers for both messages. A short
        // message is copied as the whole union, whatever its length.
        if (isHeapAllocated())
            std::memcpy (allocate(), other.data.heap, (size_t) size);
        else
            data = other.data;
    }

    // Copying the union hands over either the inline bytes or the heap pointer without allocating,
    // which is why this can be noexcept.
    BlockMidiMessage (BlockMidiMessage&& other) noexcept
        : data (other.data), timeStamp (other.timeStamp), size (other.size)
    {
        // A size of zero makes the source count as inline, so its destructor leaves alone the
        // block that now belongs to this message.
        other.size = 0;
    }

    BlockMidiMessage& operator= (const BlockMidiMessage& other)
    {
        if (this != &other)
        {
            if (other.isHeapAllocated())
            {
                // A block already owned is resized, while inline bytes need a fresh malloc because
                // they are no heap pointer. The result goes into a local first: if it is null, the
                // old block is still owned by this message, and the throw leaves the message
                // unchanged.
                auto* block = static_cast<juce::uint8*> (isHeapAllocated() ? std::realloc (data.heap, (size_t) other.size)
                                                                           : std::malloc ((size_t) other.size));
                if (block == nullptr)
                    throw std::bad_alloc();

                data.heap = block;
                std::memcpy (block, other.data.heap, (size_t) other.size);
            }
            else
            {
                // The inline bytes share their space with the pointer, so the block has to be
                // freed before the union is overwritten.
                if (isHeapAllocated())
                    std::free (data.heap);

                data = other.data;
            }

            // The size changes only after the storage has been dealt with, because
            // isHeapAllocated() above must still describe the old contents.
            timeStamp = other.timeStamp;
            size = other.size;
        }

        return *this;
    }

    BlockMidiMessage& operator= (BlockMidiMessage&& other) noexcept
    {
        // Without this test, moving a message onto itself would free its block and then go on
        // using it.
        if (this != &other)
        {
            if (isHeapAllocated())
                std::free (data.heap);

            data = other.data;
            timeStamp = other.timeStamp;
            size = other.size;
            // Ownership of any heap block has moved here, and an empty source will not free it a
            // second time.
            other.size = 0;
        }

        return *this;
    }

    ~BlockMidiMessage() noexcept
    {
        if (isHeapAllocated())
            std::free (data.heap);
    }

    /** The same bytes and time stamp as a juce::MidiMessage. */
    juce::MidiMessage toJuce() const        { return juce::MidiMessage (getRawData(), size, timeStamp); }
    // Implicit as well, so a block message can be passed to JUCE code directly; each conversion
    // builds a new juce::MidiMessage from the bytes.
    operator juce::MidiMessage() const      { return toJuce(); }

    //==============================================================================
    const juce::uint8* getRawData() const noexcept  { return isHeapAllocated() ? data.heap : data.bytes; }
    int getRawDataSize() const noexcept             { return size; }

    double getTimeStamp() const noexcept            { return timeStamp; }
    void setTimeStamp (double t) noexcept           { timeStamp = t; }
    void addToTimeStamp (double delta) noexcept     { timeStamp += delta; }
    // Works on a full copy, so a message longer than the inline storage allocates here and this
    // can throw.
    BlockMidiMessage withTimeStamp (double t) const { auto m = *this; m.timeStamp = t; return m; }

    int getChannel() const noexcept
    {
        auto* d = getRawData();
        // Channels count from 1: a status byte of 0x93 gives channel 4. System messages such as
        // 0xf8 carry no channel and give 0.
        return (d[0] & 0xf0) != 0xf0 ? (d[0] & 0xf) + 1 : 0;
    }

    bool isForChannel (int channel) const noexcept
    {
        auto* d = getRawData();
        // A channel of 0 matches nothing, since the low four bits are never -1.
        return (d[0] & 0xf) == channel - 1 && (d[0] & 0xf0) != 0xf0;
    }

    // Replaces the low four bits of the status byte and leaves system messages as they are. The
    // channel must be 1 to 16, because a larger one would spill into the bits that hold the
    // message type.
    void setChannel (int channel) noexcept
    {
        auto* d = writableData();
        if ((d[0] & 0xf0) != (juce::uint8) 0xf0)
            d[0] = (juce::uint8) ((d[0] & (juce::uint8) 0xf0) | (juce::uint8) (channel - 1));
    }

    bool isNoteOn (bool returnTrueForVelocity0 = false) const noexcept
    {
        auto* d = getRawData();
        // By MIDI convention a note-on with velocity 0 means note-off, so it counts as a note-on
        // only when asked for.
        return (d[0] & 0xf0) == 0x90 && (returnTrueForVelocity0 || d[2] != 0);
    }

    bool isNoteOff (bool returnTrueForNoteOnVelocity0 = true) const noexcept
    {
        auto* d = getRawData();
        // The default is the counterpart of isNoteOn()'s: 0x90 with velocity 0 is a note-off here
        // and not a note-on there.
        return (d[0] & 0xf0) == 0x80 || (returnTrueForNoteOnVelocity0 && d[2] == 0 && (d[0] & 0xf0) == 0x90);
    }

    bool isNoteOnOrOff() const noexcept
    {
        auto s = getRawData()[0] & 0xf0;
        return s == 0x90 || s == 0x80;
    }

    // Gives the second byte without checking the message type, so ask isNoteOnOrOff() or
    // isAftertouch() first.
    int getNoteNumber() const noexcept              { return getRawData()[1]; }

    void setNoteNumber (int newNoteNumber) noexcept
    {
        // Numbers outside 0 to 127 wrap instead of being clamped: 128 becomes 0. Other message
        // types are left untouched, as their second byte means something else.
        if (isNoteOnOrOff() || isAftertouch())
            writableData()[1] = (juce::uint8) (newNoteNumber & 127);
    }

    juce::uint8 getVelocity() const noexcept        { return isNoteOnOrOff() ? getRawData()[2] : (juce::uint8) 0; }
    float getFloatVelocity() const noexcept         { return getVelocity() * (1.0f / 127.0f); }

    void setVelocity (float newVelocity) noexcept
    {
        // Takes a velocity from 0 to 1: 0.5 gives 63.5, stored as 64, and 1.2 gives 152, clamped
        // to 127 so that the data byte keeps its top bit clear.
        if (isNoteOnOrOff())
            writableData()[2] = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (newVelocity * 127.0f));
    }

    void multiplyVelocity (float scaleFactor) noexcept
    {
        if (isNoteOnOrOff())
        {
            auto* d = writableData();
            // A velocity of 100 scaled by 1.5 is clamped to 127. A note-on scaled down to 0 counts
            // as a note-off from then on in the default queries.
            d[2] = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (scaleFactor * d[2]));
        }
    }

    bool isAftertouch() const noexcept              { return (getRawData()[0] & 0xf0) == 0xa0; }
    int getAfterTouchValue() const noexcept         { return getRawData()[2]; }
    bool isChannelPressure() const noexcept         { return (getRawData()[0] & 0xf0) == 0xd0; }
    int getChannelPressureValue() const noexcept    { return getRawData()[1]; }
    bool isProgramChange() const noexcept           { return (getRawData()[0] & 0xf0) == 0xc0; }
    int getProgramChangeNumber() const noexcept     { return getRawData()[1]; }
    bool isPitchWheel() const noexcept              { return (getRawData()[0] & 0xf0) == 0xe0; }
    // Joins two seven-bit halves, the low one first: bytes 0 and 64 give 64 << 7 = 8192, the
    // centre of the range 0 to 16383.
    int getPitchWheelValue() const noexcept         { auto* d = getRawData(); return d[1] | (d[2] << 7); }

    bool isController() const noexcept              { return (getRawData()[0] & 0xf0) == 0xb0; }
    int getControllerNumber() const noexcept        { return getRawData()[1]; }
    int getControllerValue() const noexcept         { return getRawData()[2]; }

    bool isControllerOfType (int controllerType) const noexcept
    {
        auto* d = getRawData();
        return (d[0] & 0xf0) == 0xb0 && d[1] == controllerType;
    }

    // The pedal queries split the controller value at 64. For any other controller or message type
    // both the on and the off query answer false.
    bool isSustainPedalOn() const noexcept          { return isControllerOfType (0x40) && getRawData()[2] >= 64; }
    bool isSustainPedalOff() const noexcept         { return isControllerOfType (0x40) && getRawData()[2] < 64; }
    bool isSostenutoPedalOn() const noexcept        { return isControllerOfType (0x42) && getRawData()[2] >= 64; }
    bool isSostenutoPedalOff() const noexcept       { return isControllerOfType (0x42) && getRawData()[2] < 64; }
    bool isSoftPedalOn() const noexcept             { return isControllerOfType (0x43) && getRawData()[2] >= 64; }
    bool isSoftPedalOff() const noexcept            { return isControllerOfType (0x43) && getRawData()[2] < 64; }

    bool isAllNotesOff() const noexcept             { auto* d = getRawData(); return (d[0] & 0xf0) == 0xb0 && d[1] == 123; }
    bool isAllSoundOff() const noexcept             { auto* d = getRawData(); return d[1] == 120 && (d[0] & 0xf0) == 0xb0; }
    bool isResetAllControllers() const noexcept     { auto* d = getRawData(); return (d[0] & 0xf0) == 0xb0 && d[1] == 121; }

    bool isSysEx() const noexcept                   { return *getRawData() == 0xf0; }
    const juce::uint8* getSysExData() const noexcept { return isSysEx() ? getRawData() + 1 : nullptr; }
    // Leaves out the leading F0 and the closing F7: the four bytes F0 7E 01 F7 hold two bytes of
    // data.
    int getSysExDataSize() const noexcept           { return isSysEx() ? size - 2 : 0; }

    bool isMetaEvent() const noexcept               { return *getRawData() == 0xff; }
    bool isActiveSense() const noexcept             { return *getRawData() == 0xfe; }
    // A lone FF byte is a system reset on the wire and has no type byte to read, so it gives -1
    // like any message that is no meta event.
    int getMetaEventType() const noexcept           { auto* d = getRawData(); return (size < 2 || *d != 0xff) ? -1 : d[1]; }
    bool isTrackMetaEvent() const noexcept          { return getMetaEventType() == 0; }
    bool isEndOfTrackMetaEvent() const noexcept     { return getMetaEventType() == 47; }
    bool isTextMetaEvent() const noexcept           { auto t = getMetaEventType(); return t > 0 && t < 16; }

    bool isMidiClock() const noexcept               { return *getRawData() == 0xf8; }
    bool isMidiStart() const noexcept               { return *getRawData() == 0xfa; }
    bool isMidiContinue() const noexcept            { return *getRawData() == 0xfb; }
    bool isMidiStop() const noexcept                { return *getRawData() == 0xfc; }
    bool isSongPositionPointer() const noexcept     { return *getRawData() == 0xf2; }
    bool isQuarterFrame() const noexcept            { return *getRawData() == 0xf1; }

    /** The rarely used queries, answered by juce::MidiMessage itself. */
    juce::String getDescription() const             { return toJuce().getDescription(); }

private:
    // Both members take the same space and nothing in the union tells them apart; only the
    // message's size does.
    union Storage
    {
        juce::uint8* heap;
        juce::uint8 bytes[sizeof (juce::uint8*)];
    };

    Storage data {};
    double timeStamp = 0;
    // Matches the two bytes that the default constructor writes.
    int size = 2;

    // The limit is the size of a pointer: with 64-bit pointers a message of 8 bytes stays inline
    // and one of 9 goes to the heap.
    bool isHeapAllocated() const noexcept           { return size > (int) sizeof (Storage); }
    juce::uint8* writableData() noexcept            { return isHeapAllocated() ? data.heap : data.bytes; }

    /** Where this message's size in bytes goes: its own storage or a new heap block. */
    juce::uint8* allocate()
    {
        if (! isHeapAllocated())
            return data.bytes;

        // Overwrites the pointer without freeing an earlier block, so this is for constructors,
        // where the message owns none yet.
        data.heap = static_cast<juce::uint8*> (std::malloc ((size_t) size));
        if (data.heap == nullptr)
            throw std::bad_alloc();

        return data.heap;
    }
};

} // namespace tracktion::engine
