// What the Engineer's panel mirrors of the session: the key label and the context's name.
#include "daw/core/brain/EngineerMirror.h"

#include "daw/core/Session.h"
#include "daw/core/SnapshotParts.h"

#include "engine/model/AudioTrack.h"

#include <cmath>

namespace dawcore::engineermirror
{
juce::String keyLabel (Session& session)
{
    const auto& results = session.mixResults();

    if (! results.readoutSeen)
        return {};

    auto* edit = session.edit();
    auto text = edit != nullptr ? snapshotparts::projectKeyText (*edit) : juce::String();

    // The readout's key is used when there is no edit or the edit has no key text.
    if (text.isEmpty())
        text = results.readoutKeyText;

    // A tempo of zero or less is left out with its separator. Without a key, 91.6 gives just "92
    // BPM".
    if (results.readoutTempoBpm > 0.0)
    {
        if (text.isNotEmpty())
            text << juce::String::fromUTF8 (" \xc2\xb7 ");

        text << juce::String ((juce::int64) std::llround (results.readoutTempoBpm)) << " BPM";
    }

    return text;
}

juce::String contextName (Session& session, const juce::String& node)
{
    const auto* track = session.tracks().trackById (node);
    // The node's own id goes through the prefix step as well, so "bus:Drums" shows as "Drums" even
    // when no track has it.
    auto name = track != nullptr ? track->getName() : node;

    // At most one prefix is removed, as the first match returns.
    for (const auto* prefix : { "bus:", "return:" })
        if (name.startsWith (prefix))
            return name.fromFirstOccurrenceOf (prefix, false, false);

    return name;
}
}
