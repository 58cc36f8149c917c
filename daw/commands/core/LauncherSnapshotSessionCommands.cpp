// The Rizu Vuva's deck snapshots ("keys"): saving the pads that play (or a row) under a
// name, recalling them in one launch, renaming and deleting them, and their follow actions.
// A recall launches the pads; what shows the session starts the deck's playback.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/io/CheckedNumbers.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/playback/TransportControl.h"

#include <cmath>
#include <limits>

namespace launcher_snapshot_session_detail
{
    namespace te = tracktion::engine;
    using Call = dawcmd::Call;

    const juce::String emDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    // Without a scene argument, scene stays -1 and the key is made from the pads now playing; with
    // one, it is made from that row.
    juce::var save (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        int scene = -1;

        if (call.hasArg ("scene"))
        {
            // The full int range is allowed here on purpose: the real limit is the edit's scene
            // count, and the test below answers with a message that names the scene.
            const auto rowError = call.intArg ("scene", -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), scene);

            if (rowError.isNotEmpty() || scene < 0 || scene >= edit->getSceneList().getNumScenes())
                return Call::fail ("there is no scene " + call.strArg ("scene") + " (scenes[] in the snapshot)");

            bool anyPad = false;

            // One clip anywhere in the row is enough. Tracks named "bus:..." do not count, and a
            // track may have no slot at this scene, hence the null test.
            for (auto* track : te::getAudioTracks (*edit))
                if (! track->getName().startsWith ("bus:"))
                    if (auto* pad = track->getClipSlotList().getSlot (scene); pad != nullptr && pad->getClip() != nullptr)
                        anyPad = true;

            if (! anyPad)
                return Call::fail ("scene " + juce::String (scene) + " has no pads to make a key from");
        }

        call.beginStep ("save deck snapshot");
        // An empty answer means nothing was saved. A row without pads has been refused already, so
        // the message speaks of playing loops.
        const auto name = dawsession::saveLauncherSnapshot (*edit, call.strArg ("name"), scene);

        if (name.isEmpty())
            return Call::fail ("no loops are playing" + emDash + "launch some, then snapshot the combination");

        call.host.status ("snapshot saved: " + name);
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("name", name);
        return reply;
    }

    // Launches the key's pads on the next launch beat. Pads that are gone do not fail the recall
    // as long as at least one launches.
    juce::var recall (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const auto snap = call.strArg ("snap");
        // Read before the launch, since launchDeck is told whether the transport still has to be
        // started.
        const bool wasPlaying = edit->getTransport().isPlaying();
        const auto at = dawsession::nextLaunchQBeat (*edit);
        const auto recalled = dawsession::recallLauncherSnapshot (*edit, snap, at);

        if (! recalled.found)
            return Call::fail ("no snapshot named " + snap);

        const auto missing = juce::var (recalled.missing);

        // The key exists but none of its pads can play. This returns before launchDeck, so the
        // transport and the follow action stay untouched.
        if (recalled.launched == 0)
            return Call::fail ("snapshot \"" + snap + "\" launches nothing now - every pad it holds has been cleared, or its track is gone ("
                               + Call::goneSlotsText (missing) + "). Nothing was started or stopped");

        call.session.launchDeck (at.has_value(), ! wasPlaying);
        // Armed with the same beat as the pads, so that the follow action and the launch share one
        // starting point.
        call.session.deckFollow().arm (*edit, snap, at);

        // A partial recall is still a success. With two pads missing the status reads like
        // "recalled A - 2 pads are gone (Drums scene 3, Bass scene 0)".
        if (const int gone = recalled.missing.size(); gone > 0)
            call.host.status ("recalled " + snap + " - " + juce::String (gone) + (gone == 1 ? " pad is" : " pads are") + " gone ("
                              + Call::goneSlotsText (missing) + ")");

        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        o->setProperty ("launched", recalled.launched);
        o->setProperty ("stopped", recalled.stopped);
        o->setProperty ("missing", missing);
        return reply;
    }

    juce::var renameKey (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const auto snap = call.strArg ("snap");

        if (snap.isEmpty())
            return Call::fail ("launcher.snapshot_rename needs snap (a name or index)");

        // A name of nothing but spaces counts as none.
        if (call.strArg ("name").trim().isEmpty())
            return Call::fail ("launcher.snapshot_rename needs a name");

        // Found before the renaming, because snap may be the old name, which would match nothing
        // afterwards. The index then finds the same entry in the list read anew.
        const int index = dawsession::launcherSnapshotIndex (dawsession::launcherSnapshots (*edit), snap);
        call.beginStep ("rename deck snapshot");

        if (! dawsession::renameLauncherSnapshot (*edit, snap, call.strArg ("name")))
            return Call::fail ("no snapshot " + snap);

        auto reply = Call::ok();
        const auto list = dawsession::launcherSnapshots (*edit);

        // Replies with the name as stored, which need not be letter for letter what was asked. An
        // index of -1 leaves it out.
        if (index >= 0 && index < list.size())
            reply.getDynamicObject()->setProperty ("name", list[index].getProperty ("name", {}));

        return reply;
    }

    // Both a name and an index are accepted. An empty snap is refused before the undo step begins,
    // an unknown one after.
    juce::var removeKey (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const auto snap = call.strArg ("snap");

        if (snap.isEmpty())
            return Call::fail ("launcher.snapshot_delete needs snap (a name or index)");

        call.beginStep ("delete deck snapshot");
        return dawsession::deleteLauncherSnapshot (*edit, snap) ? Call::ok() : Call::fail ("no snapshot " + snap);
    }

    // Sets what follows a key and after how many bars. The key, the action and the bar count are
    // all checked before the undo step begins.
    juce::var follow (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const auto& actions = dawsession::snapshotFollowActions();
        const auto snap = call.strArg ("snap");
        const auto action = call.strArg ("action");

        if (snap.isEmpty())
            return Call::fail ("launcher.snapshot_follow needs snap: the key's name or index");

        if (action.isEmpty())
            return Call::fail ("launcher.snapshot_follow needs action: " + actions.joinIntoString (", "));

        double bars = 8.0;

        if (call.hasArg ("after_bars"))
        {
            juce::String error;

            if (! call.numArg ("after_bars", 1.0, 256.0, bars, error))
                return Call::fail (error);

            // 2.5 becomes 2 and 3.5 becomes 4. The value was already held to 1..256, so rounding
            // cannot leave that range and the later cast to int loses nothing.
            bars = std::nearbyint (bars);   // a half goes to the even neighbour
        }

        if (dawsession::launcherSnapshotIndex (dawsession::launcherSnapshots (*edit), snap) < 0)
            return Call::fail ("no snapshot named " + snap);

        // Compared trimmed and in lower case, so capitals and stray spaces are forgiven; the text
        // itself is handed on as typed.
        if (! actions.contains (action.trim().toLowerCase()))
            return Call::fail ("action is one of " + actions.joinIntoString (", "));

        call.beginStep ("snapshot follow action");
        juce::var stored;
        // Success is the empty string here, the reverse of the name-returning calls above. What
        // was stored comes back through the last argument.
        const auto refusal = dawsession::setLauncherSnapshotFollow (*edit, snap, action, (int) bars, stored);

        if (refusal.isNotEmpty())
            return Call::fail (refusal);

        // stored is an object only when a follow action is now set. The deck's follow state is
        // told either way, so that it can drop a key that no longer has one.
        call.session.deckFollow().forgetUnlessFollowed (snap, stored.isObject());

        auto reply = Call::ok();
        // Echoes the caller's own value, so an index given as a number comes back as a number and
        // not as text.
        reply.getDynamicObject()->setProperty ("snap", call.args["snap"]);
        reply.getDynamicObject()->setProperty ("follow", stored);
        return reply;
    }
}

// Turns a recall's missing pads into readable text: two entries give "Drums scene 3, Bass scene
// 0".
juce::String dawcmd::Call::goneSlotsText (const juce::var& slots)
{
    juce::StringArray texts;

    // Anything but an array gives an empty text. An entry without a scene is shown as scene -1.
    if (auto* list = slots.getArray())
        for (const auto& slot : *list)
            texts.add (slot.getProperty ("track", {}).toString() + " scene "
                       + juce::String (tracktion::engine::checked::toInt (slot.getProperty ("scene", -1))));

    return texts.joinIntoString (", ");
}

namespace dawcmd
{
void registerLauncherSnapshotSessionCases (SessionCaseTable& table)
{
    using namespace launcher_snapshot_session_detail;
    // These keys share one table with the other session commands, so a new number must not be one
    // that is already taken.
    table[11017] = save;
    table[11018] = recall;
    table[11019] = renameKey;
    table[11020] = removeKey;
    table[11103] = follow;
}
}
