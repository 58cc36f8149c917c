/*
 * Converts an id made of two ints to text and back. Parsing tries the decimal slash form first and
 * then the hex underscore form, both through readPair; text that fits neither leaves both ints at
 * zero, which isValid reports as invalid.
 */
#include "ProjectItemID.h"

#include <sys/random.h>

namespace tracktion::engine
{

namespace project_item_id_detail
{
    static bool readPair (const juce::String& text, juce::juce_wchar sep, bool hex, int& a, int& b)
    {
        auto i = text.indexOfChar (sep);
        // The separator must occur exactly once with text on both sides, so "/5", "5/" and "1/2/3"
        // are all refused.
        if (i <= 0 || i != text.lastIndexOfChar (sep) || i == text.length() - 1)
            return false;
        auto left = text.substring (0, i), right = text.substring (i + 1);
        auto allowed = hex ? "0123456789abcdefABCDEF" : "0123456789-";
        if (! left.containsOnly (allowed) || ! right.containsOnly (allowed))
            return false;
        // Negative ids survive the hex form: -1 is written as "ffffffff" and wraps back to -1
        // here.
        a = hex ? (int) (juce::uint32) left.getHexValue32() : left.getIntValue();
        b = hex ? (int) (juce::uint32) right.getHexValue32() : right.getIntValue();
        return true;
    }
}

ProjectItemID::ProjectItemID (const juce::String& s)
{
    using namespace project_item_id_detail;
    auto t = s.trim();
    int a = 0, b = 0;
    if (readPair (t, '/', false, a, b) || readPair (t, '_', true, a, b))
    {
        project = a;
        item = b;
    }
}

ProjectItemID ProjectItemID::fromProperty (const juce::ValueTree& v, const juce::Identifier& p)
{
    return ProjectItemID (v.getProperty (p).toString());
}

ProjectItemID ProjectItemID::createNewID (int projectID)
{
    // Item ids only need to differ within a project; a random 31-bit number from the
    // system keeps two processes from handing out the same one.
    juce::uint32 r = 0;
    if (getrandom (&r, sizeof (r), 0) != (ssize_t) sizeof (r))
        r = (juce::uint32) juce::Time::getHighResolutionTicks();
    // The mask clears the sign bit and the final 1 makes the number odd, so an item id is positive
    // and never 0: r = 0x80000004 gives 5.
    return { projectID, (int) (r & 0x7fffffff) | 1 };
}

juce::String ProjectItemID::toString() const
{
    return isValid() ? juce::String (project) + "/" + juce::String (item) : juce::String();
}

juce::String ProjectItemID::toStringSuitableForFilename() const
{
    return juce::String::toHexString ((juce::uint32) project) + "_" + juce::String::toHexString ((juce::uint32) item);
}

} // namespace tracktion::engine
