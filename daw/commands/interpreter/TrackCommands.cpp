// The track command the window runs: adding a track from a file, which the window's drop of a
// file does and tells the brain of; without a file it is the session's case (the other track
// commands run on the session: daw/commands/core/TrackSessionCommands.cpp,
// TrackColourSessionCommands.cpp).
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/session/DawAudioRefusal.h"

#include "engine/model/AudioTrack.h"

namespace track_commands_detail
{
    using Call = DawComponent::CommandCall;

    juce::var trackAdd (Call& call)
    {
        const auto path = call.strArg ("path");

        // Without a file, the session's case: the chooser, or what the assistant must name.
        if (path.isEmpty())
            return dawcmd::sessionCaseFor (call.id) (call);

        const bool registering = ! call.hasArg ("register") || (bool) call.args["register"];
        const juce::File file (path);
        juce::var reply;
        call.window.dropAudioClip (file, {}, 0.0, false, ! registering, &reply);

        if (reply.isObject())
            return reply;

        if (const auto refusal = dawsession::audioFileRefusal (file); refusal.isNotEmpty())
            return Call::fail (refusal);

        return Call::fail ("couldn't add " + file.getFileName() + " (" + dawsession::notReadableAudio + ")");
    }
}

namespace dawcmd
{
void registerTrackCases (CaseTable& table)
{
    table[10765] = track_commands_detail::trackAdd;
}
}
