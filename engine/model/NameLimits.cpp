/*
 * Mends names as plain text and applies that to the name property of edit trees. limitNamesIn
 * visits a tree and its descendants and calls limitNameOf on each, which writes back only a text
 * that differs. The text helpers hold no state and leave their argument as it was.
 */
#include "NameLimits.h"

#include "Identifiers.h"
#include "PluginIdentifiers.h"
#include "clips/ClipIdentifiers.h"
#include "launcher/LauncherIdentifiers.h"
#include "racks/RackIdentifiers.h"

#include <vector>

namespace tracktion::engine
{

int names::maxNameLengthFor (const juce::Identifier& type) noexcept
{
    if (type == IDs::TRACK || type == IDs::FOLDERTRACK || type == IDs::MARKERTRACK || type == IDs::CHORDTRACK
        || type == IDs::ARRANGERTRACK || type == IDs::AUTOMATIONTRACK)
        return maxTrackNameLength;

    if (type == IDs::AUDIOCLIP || type == IDs::MIDICLIP || type == IDs::STEPCLIP || type == IDs::CHORDCLIP
        || type == IDs::MARKERCLIP || type == IDs::ARRANGERCLIP || type == IDs::SCENE || type == IDs::RACK
        || type == IDs::MACROPARAMETER || type == IDs::PLUGIN)
        return maxItemNameLength;

    // Zero stops the cut in limitNameOf, but control characters in such a name are still replaced.
    return 0;
}

juce::String names::limitName (const juce::String& name, int maxChars)
{
    // Walks at most maxChars + 1 characters, however long the text is.
    auto p = name.getCharPointer();
    for (int i = 0; i < maxChars; ++i)
        if (p.getAndAdvance() == 0)
            return name;

    // The loop has passed maxChars characters, so an end here means an exact fit: at 64, a name of
    // 64 comes back whole and one of 65 loses its last.
    if (p.isEmpty())
        return name;

    return juce::String (name.getCharPointer(), p).trimEnd();
}

juce::String names::withoutControls (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (! p.isEmpty() && ! isControl (*p))
        ++p;

    if (p.isEmpty())
        return text;

    juce::String out;
    // Enough for the result, as a space takes one byte in UTF-8 and no character it replaces takes
    // fewer.
    out.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto q = text.getCharPointer(); ! q.isEmpty();)
    {
        const auto c = q.getAndAdvance();
        out += juce::String::charToString (isControl (c) ? (juce::juce_wchar) ' ' : c);
    }

    return out;
}

bool names::limitNameOf (juce::ValueTree& v)
{
    const auto* stored = v.getPropertyPointer (IDs::name);
    if (stored == nullptr || ! stored->isString())
        return false;

    const auto text = stored->toString();
    const auto limit = maxNameLengthFor (v.getType());
    // Done before the cut, so that a control character at the cut's end is already a space and
    // gets trimmed.
    auto mended = withoutControls (text);

    if (limit > 0)
        mended = limitName (mended, limit);

    if (mended == text)
        return false;

    v.setProperty (IDs::name, mended, nullptr);
    return true;
}

// Passed by value, yet the copy refers to the same tree data, so the caller's tree changes.
int names::limitNamesIn (juce::ValueTree v)
{
    int cut = limitNameOf (v) ? 1 : 0;
    if (v.getNumChildren() == 0)
        return cut;

    // A walk with its own stack: an edit read from outside may nest deeply.
    std::vector<juce::ValueTree> pending;
    for (auto child : v)
        pending.push_back (child);

    while (! pending.empty())
    {
        auto t = std::move (pending.back());
        pending.pop_back();
        cut += limitNameOf (t) ? 1 : 0;
        for (auto child : t)
            pending.push_back (child);
    }

    return cut;
}

} // namespace tracktion::engine
