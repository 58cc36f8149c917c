#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tracktion::engine
{

/** The out-of-process plug-in scanner.

    A scanning host starts a copy of the program with a special command line; that copy
    serves scan requests (one plug-in file at a time) and nothing else, so a plug-in that
    crashes while it is being scanned only takes the child down.
*/
namespace pluginscan
{
    /** Unique text that marks the scanner child's command line: JUCE's coordinator writes
        "--PluginScan:" followed by the pipe name. Programs that list copies of the
        workstation leave command lines with this mark out. */
    inline constexpr const char* childCommandLineId = "PluginScan";

    /** How long the child waits for its host's pings before it gives up. */
    inline constexpr int childPingTimeoutMs = 20000;

    /** The longest reply the host reads from its child: far more than the descriptions of
        any real plug-in file, so a longer one is the child misbehaving. */
    inline constexpr size_t maxReplyBytes = 4 * 1024 * 1024;

    /** The most plug-in descriptions one reply may hold. */
    inline constexpr int maxTypesPerReply = 4096;

    /** What the host made of one reply from its child. */
    enum class ReplyVerdict
    {
        found,      ///< a well-formed answer for the file asked about (it may hold no plug-ins)
        failed,     ///< the child says the file could not be scanned
        malformed   ///< not an answer the child gives: cut short, oversized, garbage, or about another file
    };

    /** Reads a reply to the request for `format` and `file`: the bytes are checked text of
        at most maxReplyBytes (a reply cut short arrives padded with zero bytes and is
        refused), the text a "FOUND" element about that file, each child a description of a
        plug-in of that format in that file. Only a found reply adds to `result`; `why` says
        what was wrong with any other. */
    ReplyVerdict readReply (const juce::MemoryBlock& reply, const juce::String& format, const juce::String& file,
                            juce::OwnedArray<juce::PluginDescription>& result, juce::String* why = nullptr);

    /** An XML element as one message between the scanning host and its child. */
    juce::MemoryBlock asMessage (const juce::XmlElement&);

    /** True when the command line is the one the scanning host gives its child. */
    bool isChildCommandLine (const juce::String& commandLine);

    /** When the command line is the scanner child's and its host can be reached, starts
        serving scan requests and answers true. False otherwise: a caller that saw the
        child's command line must then end the process without doing anything else. */
    bool startChild (const juce::String& commandLine);
}

} // namespace tracktion::engine
