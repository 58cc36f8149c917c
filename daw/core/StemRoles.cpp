// The role a track is mixed as: the roles offered, the one the brain knows, the user's choice.
#include "daw/core/StemRoles.h"
#include "daw/core/Session.h"
#include "daw/core/brain/CoeditQueue.h"

namespace dawcore::stemroles
{
// The list is built on the first call and shared by later ones, so the reference stays valid while
// the program runs.
const juce::StringArray& words()
{
    static const juce::StringArray roles { "vocal", "drums", "bass", "guitar", "keys", "synth", "fx", "other" };
    return roles;
}

juce::String roleOf (Session& session, const juce::String& id)
{
    // Looked up with find, so that asking about an unknown id adds no empty entry.
    const auto& roles = session.mixResults().stemRoles;
    const auto found = roles.find (id);
    return found != roles.end() ? found->second : juce::String();
}

juce::String displayName (const juce::String& id)
{
    // Only the first colon ends the prefix: "bus:a:b" is shown as "a:b".
    if (id.startsWith ("bus:") || id.startsWith ("return:"))
        return id.fromFirstOccurrenceOf (":", false, false);

    return id;
}

juce::String choose (Session& session, const juce::String& id, const juce::String& word)
{
    // The match is case-sensitive: "Vocal" is refused, "vocal" is taken.
    if (id.isEmpty() || ! words().contains (word))
        return {};

    // The id is escaped because a track name may hold spaces or "&"; the word comes from the fixed
    // list and needs none.
    coedits::user (session, "/api/set_stem?stem=" + juce::URL::addEscapeChars (id, true, true) + "&tag=" + word);
    session.mixResults().stemRoles[id] = word;
    return displayName (id) + juce::String::fromUTF8 (" \xe2\x80\x94 role: ") + word + " (what the engineer mixes it as)";
}
}
