#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{

/** The output stream a take file is written through: a new file (never one that exists),
    written in large buffered pieces, with room on the disk made sure of before the data.

    That is what keeps a take whole when the disk fills: a write that would need room the
    file system no longer has fails whole, before any of it is kept, so the file holds
    exactly the writes that succeeded and its header can always be finished. While the
    file system has plenty of room it is only asked how much (every reserveBytes); close to
    full, it sets the room aside for each write (fallocate), which it cannot fail to honour.
    Where it cannot set room aside, plain writes are made. Closing gives back what was set
    aside and not used.

    One thread at a time (the disk writer while recording). */
class TakeFileStream : public juce::OutputStream
{
public:
    /** Bytes the stream gathers before it writes, and counts as reserved at a time. The file
        system pays per write for small ones, and much more for large ones while the file
        cache has to find fresh memory for them (128 kB writes of new data ran 3 to 10 times
        faster than 1 MB writes here): a write of bufferBytes sits between. */
    static constexpr int bufferBytes = 1 << 17;
    static constexpr juce::int64 reserveBytes = 16 << 20;
    /** Free space above which room is counted rather than set aside, and what is set aside
        at a time below it. */
    static constexpr juce::int64 plentyBytes = (juce::int64) 1 << 30;
    static constexpr juce::int64 nearFullReserveBytes = 1 << 20;

    /** Creates the file; check getError() before writing. */
    explicit TakeFileStream (const juce::File&);
    ~TakeFileStream() override;

    /** Why the file could not be made or written (empty while all is well). */
    const juce::String& getError() const noexcept       { return error; }
    /** Whether a write failed because the file system is full. */
    bool isFull() const noexcept                        { return full; }

    void flush() override;
    juce::int64 getPosition() override                  { return bufferStart + (juce::int64) used; }
    bool setPosition (juce::int64) override;
    bool write (const void*, size_t) override;

private:
    const juce::File file;
    int fd = -1;
    juce::HeapBlock<char> buffer;
    size_t used = 0;
    /** File position of the buffer's first byte, the file's end, and the end of the room
        reserved. */
    juce::int64 bufferStart = 0, end = 0, reservedEnd = 0;
    bool reserving = true, setAside = false, full = false;
    juce::String error;

    bool reserveUpTo (juce::int64 position);
    bool writeOut (const char*, size_t, juce::int64 position);
    bool flushBuffer();
    void fail (int errorNumber);

    JUCE_DECLARE_NON_COPYABLE (TakeFileStream)
};

} // namespace tracktion::engine
