// The track commands: adding, duplicating, deleting, renaming, recolouring, selecting and
// folding tracks. The work is done by the window's track operations; the cases decide
// which tracks are meant, refuse what is wrong and shape the reply.
#include "daw/app/StoredIds.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/session/DawTrackNames.h"

#include "engine/model/AudioTrack.h"

namespace track_commands_detail
{
    using Call = DawComponent::CommandCall;

    constexpr int busRenameId = 10831, returnRenameId = 11070;

    /** The name fitted to a track's 64 characters and made unique among the other tracks. */
    juce::String settledName (tracktion::engine::Edit& edit, const tracktion::engine::AudioTrack& renamed,
                              const juce::String& asked)
    {
        const auto taken = [&] (const juce::String& name)
        {
            for (auto* track : tracktion::engine::getAudioTracks (edit))
                if (track != &renamed && track->getName() == name)
                    return true;

            return false;
        };

        auto name = dawsession::fitTrackName (asked, {});

        for (int n = 2; taken (name); ++n)
            name = dawsession::fitTrackName (asked, " " + juce::String (n));

        return name;
    }

    /** Renames a regular track and what names it in the window; answers the name it
        settled on, or the old name when nothing was renamed. */
    juce::String renameRegularTrack (Call& call, const juce::String& target, const juce::String& asked)
    {
        auto& window = call.window;
        auto* edit = call.edit();
        auto* track = window.trackByExactName (target);

        if (edit == nullptr || track == nullptr)
            return target;

        const auto name = settledName (*edit, *track, asked);

        if (name == target)
            return target;

        call.beginStep ("rename track");
        track->setName (name);

        // Tracks that play into this one name it in their stored output target.
        const auto oldTarget = "track:" + target;

        for (auto* other : tracktion::engine::getAudioTracks (*edit))
            if (other->state.getProperty (storedids::outputTarget).toString() == oldTarget)
                other->state.setProperty (storedids::outputTarget, "track:" + name, &edit->getUndoManager());

        if (const auto node = window.trackedNodes.find (target); node != window.trackedNodes.end())
        {
            auto* chain = node->second;
            window.trackedNodes.erase (node);
            window.trackedNodes[name] = chain;
        }

        if (const int listed = window.trackNames.indexOf (target); listed >= 0)
            window.trackNames.set (listed, name);

        if (window.focusedNode == target)
            window.focusedNode = name;

        // The brain knows the track by its old stem name until it hears of the rename.
        window.queueTrackRename (target, name);
        window.sayStatus ("renamed to " + name);
        return name;
    }

    juce::var trackRename (Call& call)
    {
        auto target = call.strArg ("track");

        if (target.isEmpty())
            target = call.window.focusedNode;

        if (target.isEmpty() || target == "master")
            return Call::fail ("no track selected");

        const auto name = call.strArg ("name");

        if (name.isEmpty())
        {
            // The user's own door: the rename field opens once the track headers exist.
            return call.agentTurn ? call.needs ("name: the track's new name") : Call::ok();
        }

        const bool bus = target.startsWith ("bus:"), ret = target.startsWith ("return:");

        if (! bus && ! ret && dawsession::isReservedTrackName (name.trim()))
            return Call::fail ("\"" + name + "\" can't be a track's name: \"master\" and any name with a ':' are reserved");

        if (bus || ret)
        {
            auto* args = new juce::DynamicObject();
            args->setProperty (bus ? "bus" : "id", target.fromFirstOccurrenceOf (":", false, false));
            args->setProperty ("new_name", name);
            const auto reply = call.window.invokeChecked (bus ? busRenameId : returnRenameId, juce::var (args));

            // A refusal, or a rename waiting for the running brain action, is the answer.
            if (! reply.isObject() || ! (bool) reply.getProperty ("ok", true) || (bool) reply.getProperty ("queued", false))
                return reply;

            auto answer = Call::ok();
            answer.getDynamicObject()->setProperty ("name", reply.getProperty ("name", name));
            return answer;
        }

        const auto settled = renameRegularTrack (call, target, name);

        if (settled == target)
            return Call::fail ("could not rename '" + target + "' to '" + name + "'");

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("name", settled);
        return reply;
    }
}

namespace dawcmd
{
void registerTrackCases (CaseTable& table)
{
    table[10927] = track_commands_detail::trackRename;
}
}
