#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The one writer of every file the program replaces as a whole (edits, their temporary
    versions, settings, state, key maps, presets, chat files, manifests).

    The content goes to a hidden file beside the target (see temporaryOf), written with
    every write's answer checked; its size on disk is compared with the bytes given, it is
    synced, renamed over the target and the folder is synced. When any step fails the
    target is left as it was, the temporary file is removed and the answer says what went
    wrong in words a user can act on ("the disk is full — …"). Writes to one target are
    serialised within the process. Any thread. */
namespace tracktion::engine::filereplace
{
    /** What a replacement came to. */
    struct Outcome
    {
        bool ok = false;
        /** Empty when ok; otherwise what failed, e.g. "the disk is full — \"a.json\" was
            left as it was (/home/me/x)". */
        juce::String error;

        explicit operator bool() const noexcept     { return ok; }
    };

    /** Writes the content into the stream; false when the content could not be produced
        (the write then fails, the target untouched). */
    using Fill = std::function<bool (juce::OutputStream&)>;

    enum class Access { usual, ownerOnly };

    /** Replaces the target by what `fill` writes. A missing folder is not created. */
    Outcome replace (const juce::File& target, const Fill& fill, Access = Access::usual);

    /** Replaces the target by the bytes; size 0 leaves an empty file. */
    Outcome replaceWithData (const juce::File& target, const void* data, size_t size, Access = Access::usual);

    /** Replaces the target by the text as UTF-8, without a byte-order mark. */
    Outcome replaceWithText (const juce::File& target, const juce::String& text, Access = Access::usual);

    /** The hidden file a replacement of the target is written to first: "." followed by
        the target's name and ".saving", beside it. */
    juce::File temporaryOf (const juce::File& target);

    /** The words for a failed file operation's errno value ("the disk is full", …). */
    juce::String reasonFor (int errnoValue);
}
