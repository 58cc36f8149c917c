/*
 * Writes an edit's value tree as XML to its own file, to another file or to a recovery copy beside
 * it, and reads back the stamp that ties such files together. All three saves flush the edit and
 * go through writeValueTreeToFile, which hands the text to the file replacer and passes the reason
 * for a failure back into lastError. Among them only save makes a new stamp; the other two write
 * whatever stamp the tree already holds. readSaveStamp needs no Edit: it scans the start of an XML
 * file as raw bytes and loads a whole tree just for the binary form.
 */
#include "EditFileOperations.h"
#include "Edit.h"
#include "../io/FileReplace.h"
#include "../io/SafeParse.h"
#include "../io/XmlWriter.h"

#include <cstring>
#include <sys/random.h>

namespace tracktion::engine
{

const juce::Identifier EditFileOperations::saveStampId ("qorSaveStamp");

namespace edit_file_detail
{
    // Writes 64 random bits as exactly 16 lower-case hex digits: 0x2a becomes "000000000000002a".
    juce::String newSaveStamp()
    {
        uint64_t bits = 0;
        // A failed or short read falls back to two clocks. The shift leaves the low 20 bits to the
        // tick counter alone.
        if (::getrandom (&bits, sizeof (bits), 0) != (ssize_t) sizeof (bits))
            bits = (uint64_t) juce::Time::getHighResolutionTicks() ^ ((uint64_t) juce::Time::currentTimeMillis() << 20);
        return juce::String::toHexString ((juce::int64) bits).paddedLeft ('0', 16);
    }

    // Takes 1 to 32 lower-case hex digits, so "AB" fails. Stamps read from XML, from a binary tree
    // and from the edit all pass through here, and a malformed one counts as none.
    bool isStampText (const juce::String& s)
    {
        return s.isNotEmpty() && s.length() <= 32 && s.containsOnly ("0123456789abcdef");
    }

    /** The stamp in an XML text's root start tag, after the declaration, comments and
        instructions; empty when the tag holds none or ends before the text does. */
    juce::String stampInXmlHead (const char* p, const char* end)
    {
        const auto startsWith = [&] (const char* at, const char* what)
        {
            const auto n = std::strlen (what);
            return (size_t) (end - at) >= n && std::memcmp (at, what, n) == 0;
        };
        const auto find = [&] (const char* from, const char* what) -> const char*
        {
            const auto n = std::strlen (what);
            // Stops once fewer than n bytes are left, so the compare stays inside the buffer,
            // which has no terminating null.
            for (auto* at = from; (size_t) (end - at) >= n; ++at)
                if (std::memcmp (at, what, n) == 0)
                    return at;
            return nullptr;
        };

        for (;;)
        {
            while (p < end && *p != '<')
                ++p;
            if (p >= end)
                return {};

            if (startsWith (p, "<?") || startsWith (p, "<!--") || startsWith (p, "<!"))
            {
                // "<!--" is tested before the plain "<!", otherwise a '>' inside a comment would
                // be taken for its end.
                const auto* close = startsWith (p, "<?") ? find (p, "?>") : startsWith (p, "<!--") ? find (p, "-->") : find (p, ">");
                if (close == nullptr)
                    return {};
                p = close + 1;
                continue;
            }

            break;
        }

        // The root's start tag, to its '>' outside quoted values.
        const char* tagEnd = p;
        char quote = 0;
        for (; tagEnd < end; ++tagEnd)
        {
            // Only the mark that opened a value closes it: in name="it's > 1" neither the
            // apostrophe nor the '>' ends anything.
            if (quote != 0)
            {
                if (*tagEnd == quote)
                    quote = 0;
            }
            else if (*tagEnd == '"' || *tagEnd == '\'')
            {
                quote = *tagEnd;
            }
            else if (*tagEnd == '>')
            {
                break;
            }
        }

        if (tagEnd >= end)
            return {};

        // The leading space keeps a longer attribute name that merely ends in the stamp's name
        // from matching.
        const juce::String key = " " + EditFileOperations::saveStampId.toString() + "=\"";
        const auto* at = p;
        for (;;)
        {
            at = find (at, key.toRawUTF8());
            if (at == nullptr || at >= tagEnd)
                return {};
            // Only where an attribute can start (never inside another's value).
            quote = 0;
            // Replays the quotes from the tag's start up to the match. In name='
            // qorSaveStamp="ab"' the single quote is still open there, so the search moves on past
            // this match.
            for (auto* q = p; q < at; ++q)
                if (quote != 0 ? *q == quote : (*q == '"' || *q == '\''))
                    quote = quote != 0 ? 0 : *q;
            if (quote == 0)
                break;
            at += key.getNumBytesAsUTF8();
        }

        const auto* valueStart = at + key.getNumBytesAsUTF8();
        const auto* valueEnd = valueStart;
        while (valueEnd < tagEnd && *valueEnd != '"')
            ++valueEnd;

        // Only hexadecimal digits: the bytes are taken as they are.
        juce::String stamp;
        // Copies up to 33 characters, one more than a stamp may have: an overlong value then fails
        // the length test instead of being cut down to a valid-looking stamp.
        for (auto* c = valueStart; c < valueEnd && c - valueStart <= 32; ++c)
            stamp << (juce::juce_wchar) (unsigned char) *c;
        return isStampText (stamp) ? stamp : juce::String();
    }
}

juce::String EditFileOperations::readSaveStamp (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    constexpr int headBytes = 64 * 1024;
    juce::HeapBlock<char> head (headBytes);
    const auto got = in.read (head.get(), headBytes);
    if (got <= 0)
        return {};

    const char* p = head.get();
    const char* end = p + got;
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t' || (unsigned char) *p >= 0xEF))
        ++p;

    // The first character left decides the format: '<' means XML, and whatever the scan answers is
    // final, with no second try as a binary tree.
    if (p < end && *p == '<')
        return edit_file_detail::stampInXmlHead (p, end);

    // The binary tree form: the whole tree is read, within a bound.
    constexpr juce::int64 largestBinaryEdit = (juce::int64) 512 * 1024 * 1024;
    if (file.getSize() > largestBinaryEdit)
        return {};

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};

    const auto tree = safeReadTreeData (data.getData(), data.getSize());
    const auto stamp = tree.getProperty (saveStampId).toString();
    return edit_file_detail::isStampText (stamp) ? stamp : juce::String();
}

EditFileOperations::EditFileOperations (Edit& e) : edit (e) {}
EditFileOperations::~EditFileOperations() = default;

juce::File EditFileOperations::getEditFile() const
{
    return edit.getEditFile();
}

juce::File EditFileOperations::getTempVersionOfEditFile (const juce::File& f)
{
    // No file gives no temporary file; saveTempVersion tests for this and gives up.
    if (f == juce::File())
        return {};
    return f.getSiblingFile (".tmp_" + f.getFileNameWithoutExtension());
}

bool EditFileOperations::writeValueTreeToFile (const juce::ValueTree& v, const juce::File& f, juce::String* whyNot)
{
    // Every return goes through here, so whyNot is overwritten on success as well as on failure.
    auto answer = [whyNot] (bool ok, const juce::String& error)
    {
        if (whyNot != nullptr)
            *whyNot = error;
        return ok;
    };

    if (f == juce::File())
        return answer (false, "the edit has no file");

    // An invalid tree gives no XML, and the target is then left untouched.
    auto xml = v.createXml();
    if (xml == nullptr)
        return answer (false, "the edit could not be put into words");

    // Written beside the target, checked and synced, then moved over it: a failed write
    // never leaves half a file.
    const auto outcome = filereplace::replace (f, [&] (juce::OutputStream& out)
    {
        tracktion::engine::xml::writeTo (*xml, out);
        return true;
    });

    return answer (outcome.ok, outcome.error);
}

bool EditFileOperations::save (bool warnOfFailure, bool forceSaveEvenIfNotModified, bool)
{
    auto file = getEditFile();
    lastError.clear();
    if (file == juce::File())
    {
        lastError = "the edit has no file";
        return false;
    }

    // An unchanged edit is still written when its file is missing from disk.
    if (! forceSaveEvenIfNotModified && ! edit.hasChangedSinceSaved() && file.existsAsFile())
        return true;

    // Runs before the stamp is chosen and the count taken, so a change it makes to the tree is
    // covered by both. The stamp itself is set without an undo manager, so undo cannot bring an
    // older one back.
    edit.flushState();
    // Before the change count is taken: the stamp is part of what this save writes. A save
    // of an edit that did not change keeps its stamp, and so writes the same file again.
    if (edit.hasChangedSinceSaved() || ! edit_file_detail::isStampText (edit.state[saveStampId].toString()))
        edit.state.setProperty (saveStampId, edit_file_detail::newSaveStamp(), nullptr);
    // Compared again after the write: if the count went from 7 to 8 meanwhile, the edit stays
    // marked as changed, because the file may lack the last change.
    auto changesBefore = edit.getChangeCount();

    // Failure returns before the changed status is reset and the temporary version deleted, so the
    // recovery copy outlives a save that did not succeed.
    if (! writeValueTreeToFile (edit.state, file, &lastError))
    {
        if (warnOfFailure)
            edit.engine.getUIBehaviour().showWarningMessage (TRANS("Unable to save") + " " + file.getFullPathName());
        return false;
    }

    // Only what was written counts as saved.
    if (edit.getChangeCount() == changesBefore)
        edit.resetChangedStatus();
    deleteTempVersion();
    return true;
}

bool EditFileOperations::saveAs (const juce::File& f, bool forceOverwriteExisting)
{
    if (f.existsAsFile() && ! forceOverwriteExisting)
        return false;

    // No stamp is set here, so the copy carries the one the edit already has.
    edit.flushState();
    return writeValueTreeToFile (edit.state, f, &lastError);
}

bool EditFileOperations::saveTempVersion (bool forceSaveEvenIfUnchanged)
{
    // False means that nothing was written: the edit was unchanged, has no file, or the write
    // failed.
    if (! forceSaveEvenIfUnchanged && ! edit.hasChangedSinceSaved())
        return false;

    auto temp = getTempVersionFile();
    if (temp == juce::File())
        return false;

    // The stamp is left alone on purpose of comparison: the copy must show which save it followed.
    edit.flushState();
    return writeValueTreeToFile (edit.state, temp, &lastError);
}

void EditFileOperations::deleteTempVersion()
{
    // An edit without a file yields an empty path, which does not exist as a file, so nothing is
    // deleted.
    auto temp = getTempVersionFile();
    if (temp.existsAsFile())
        temp.deleteFile();
}

} // namespace tracktion::engine
