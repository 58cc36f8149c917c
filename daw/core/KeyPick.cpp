// A key chosen from the transport's key menu: the project key named, or the song transposed
// from the key it was heard in to the chosen key's relative in its own mode.
#include "daw/core/KeyPick.h"

#include "daw/core/Session.h"
#include "daw/core/ShownRefusal.h"
#include "daw/session/DawKeyNames.h"

namespace dawcore::keypick
{
namespace
{
    juce::var tonicArgs (const juce::String& tonic, const char* scale)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("tonic", tonic);

        if (scale != nullptr)
            o->setProperty ("scale", juce::String (scale));

        return juce::var (o);
    }
}

void choose (Session& session, int pitchClass, bool major, bool transposing, const juce::String& heardKey)
{
    auto& host = session.host();
    int t = ((pitchClass % 12) + 12) % 12;

    // Choosing a key names the song's key; only the transpose choice moves the audio, from
    // the key the song was heard in.
    if (transposing && heardKey.isEmpty())
    {
        host.statusNow (juce::String::fromUTF8 ("the song's key has not been heard yet \xe2\x80\x94 nothing to transpose from"));
        return;
    }

    if (! transposing)
    {
        // The status says the key only when the command took it; a refusal shows its own error.
        const auto tonic = dawsession::tonicName (t);
        const auto reply = session.run ("key.set", tonicArgs (tonic, major ? "major" : "minor"));
        showRefusal (host, reply);

        if (reply.isObject() && (bool) reply.getProperty ("ok", false))
            host.statusNow ("project key: " + tonic + (major ? " major" : " minor"));

        return;
    }

    if (session.errands().isRunning())
    {
        host.statusNow (juce::String::fromUTF8 ("the engineer is mid-pass \xe2\x80\x94 try the key change when it finishes"));
        return;
    }

    // The song keeps its own mode and moves to the chosen key's relative in that mode.
    const auto song = heardKey.trim().toLowerCase();

    if (! major && song.endsWith ("maj"))
        t = (t + 3) % 12;
    else if (major && song.endsWith ("min"))
        t = (t + 9) % 12;

    showRefusal (host, session.run ("agent.transpose", tonicArgs (dawsession::tonicName (t), nullptr)));
}
}
