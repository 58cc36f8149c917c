/*
 * Turns text, raw bytes or a list of blocks into one replacement of a target file through the
 * engine's filereplace, and reduces the outcome to a bool and an optional error text. Both text
 * writers meet in writeText, which settles the line endings in memory first, so the replacer gets
 * the finished bytes in one call. The last two functions serve damaged files: one builds a name,
 * the other moves or copies to it.
 */
#include "WholeFile.h"

#include "engine/io/FileReplace.h"

#include <cstring>

namespace wholefile
{

namespace
{
    bool answer (const tracktion::engine::filereplace::Outcome& outcome, juce::String* whyNot)
    {
        if (whyNot != nullptr)
            *whyNot = outcome.error;
        return outcome.ok;
    }

    juce::MemoryBlock withLineEndings (const juce::String& text, bool crlf)
    {
        const char* s = text.toRawUTF8();
        const auto len = std::strlen (s);
        juce::MemoryOutputStream out (len + len / 8 + 16);

        for (size_t i = 0; i < len; ++i)
        {
            const char c = s[i];

            if (crlf)
            {
                // "a\nb\r\n" becomes "a\r\nb\r\n". Testing single bytes is enough, because no byte
                // of a multi-byte UTF-8 character equals either control character.
                if (c == '\n' && (i == 0 || s[i - 1] != '\r'))
                    out.writeByte ('\r');
                out.writeByte (c);
            }
            else if (c != '\r')
            {
                out.writeByte (c);
            }
        }

        return out.getMemoryBlock();
    }

    bool writeText (const juce::File& target, const juce::String& text, const char* lineEnding, bool ownerOnly,
                    juce::String* whyNot)
    {
        using namespace tracktion::engine;
        // Anything but exactly "\r\n", null included, selects plain line feeds.
        const bool crlf = lineEnding != nullptr && std::strcmp (lineEnding, "\r\n") == 0;
        const auto bytes = withLineEndings (text, crlf);

        return answer (filereplace::replaceWithData (target, bytes.getData(), bytes.getSize(),
                                                     ownerOnly ? filereplace::Access::ownerOnly : filereplace::Access::usual),
                       whyNot);
    }
}

bool write (const juce::File& target, const juce::String& text, const char* lineEnding, juce::String* whyNot)
{
    return writeText (target, text, lineEnding, false, whyNot);
}

bool writePrivate (const juce::File& target, const juce::String& text, const char* lineEnding, juce::String* whyNot)
{
    return writeText (target, text, lineEnding, true, whyNot);
}

bool writeData (const juce::File& target, const void* data, size_t size, juce::String* whyNot)
{
    return answer (tracktion::engine::filereplace::replaceWithData (target, data, size), whyNot);
}

bool writeData (const juce::File& target, const Pieces& pieces, juce::String* whyNot)
{
    return answer (tracktion::engine::filereplace::replace (target, [&] (juce::OutputStream& out)
    {
        // Null and empty pieces are skipped; the first failed write ends the callback with false.
        for (const auto& piece : pieces)
            if (piece != nullptr && piece->getSize() > 0 && ! out.write (piece->getData(), piece->getSize()))
                return false;

        return true;
    }), whyNot);
}

Kept keepAside (const juce::File& file, const juce::File& aside)
{
    // Must come first: JUCE's move and copy would both replace an existing target.
    if (aside.exists())
        return Kept::no;

    if (file.moveFileTo (aside) && aside.existsAsFile() && ! file.exists())
        return Kept::moved;

    if (file.copyFileTo (aside) && aside.existsAsFile() && aside.getSize() == file.getSize())
        return Kept::copied;

    return Kept::no;
}

juce::File corruptSibling (const juce::File& file, const juce::String& stamp)
{
    // The stamp goes before the last extension only: "a.tar.gz" with stamp "7" gives
    // "a.tar.corrupt-7.gz".
    return file.getSiblingFile (file.getFileNameWithoutExtension() + ".corrupt-" + stamp + file.getFileExtension());
}

} // namespace wholefile
