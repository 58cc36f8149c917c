// The VCA groups: create, level, fill, empty, rename and remove, on the session's edit. The
// edit operations do the moves; each case opens its own named undo step, and the host hears
// that the tracks and the VCAs changed after it.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"
#include "daw/session/DawVca.h"
#include "daw/snapshot/SnapshotOrganisation.h"

#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/NameLimits.h"

#include <cmath>

namespace vca_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    /** A later vca.set on the same VCA within this time joins the step before it. */
    constexpr juce::uint32 coalesceMs = 1000;

    juce::String quoted (const juce::String& text)    { return "\"" + text + "\""; }

    /** The VCA of that name in the open edit; the refusal ("no edit", the unknown name),
        empty when found. */
    juce::String findNamed (Call& call, const juce::String& name, te::FolderTrack*& vca)
    {
        // The refusal text is the result and `vca` the out value, so callers test the text before
        // touching the pointer. An empty text also proves that an edit is open, which is why
        // callers go on to dereference call.edit() without a check of their own.
        auto* edit = call.edit();

        if (edit == nullptr)
            return "no edit";

        vca = dawsession::findVca (*edit, name);
        return vca == nullptr ? "no VCA " + quoted (name) : juce::String();
    }

    /** After every change: the mixer and headers show the VCA. */
    juce::var changed (Call& call, juce::var reply)
    {
        call.host.tracksChanged();
        call.host.vcasChanged();
        // The reply passes through unaltered, so a case can end in one return. Refusals return
        // before reaching here and send the host nothing.
        return reply;
    }

    /** The member names asked for: the distinct texts of "members", else the selection. */
    juce::StringArray askedMembers (const Call& call)
    {
        juce::StringArray names;

        // An array in "members" wins even when it is empty: the selection is read only when the
        // argument is missing or is not an array.
        if (auto* list = call.args.getProperty ("members", {}).getArray())
        {
            for (auto& item : *list)
                names.addIfNotAlreadyThere (item.toString());
        }
        else
        {
            names = call.host.selectedTracks();
        }

        juce::StringArray members;

        // The master and ids with a bus, return or VCA prefix are dropped without an error. For
        // example, "Bass", "Bass", "bus:Drums" leaves just "Bass", and a list of buses alone
        // leaves nothing, which vcaCreate refuses.
        for (auto& name : names)
            if (name != "master" && ! name.startsWith ("bus:") && ! name.startsWith ("return:") && ! name.startsWith ("vca:"))
                members.add (name);

        return members;
    }

    juce::var vcaCreate (Call& call)
    {
        const auto members = askedMembers (call);

        if (members.isEmpty())
            return Call::fail ("vca.create needs at least one member track");

        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto name = te::names::limitTrackName (call.strArg ("name"));

        // With no name given, the lowest free number is taken: if "VCA 1" and "VCA 3" exist, the
        // new one is "VCA 2". The loop ends as soon as a name is set, and a given name skips it.
        for (int n = 1; name.isEmpty(); ++n)
            if (dawsession::findVca (*edit, "VCA " + juce::String (n)) == nullptr)
                name = "VCA " + juce::String (n);

        if (dawsession::findVca (*edit, name) != nullptr)
            return Call::fail ("a VCA named " + quoted (name) + " already exists");

        call.beginStep ("create VCA " + name);
        auto* vca = dawsession::createVca (*edit, name, members);

        if (vca == nullptr)
            return Call::fail ("could not create VCA (no valid member tracks?)");

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("name", vca->getName());
        // Name and members are read back from the new VCA, so the reply tells what was made rather
        // than what was asked for.
        reply.getDynamicObject()->setProperty ("members", juce::var (dawsession::vcaMembers (*vca)));
        return changed (call, reply);
    }

    juce::var vcaSet (Call& call)
    {
        const auto name = call.strArg ("name");

        if (name.isEmpty())
            return Call::fail ("vca.set needs a name");

        te::FolderTrack* vca = nullptr;

        if (const auto refusal = findNamed (call, name, vca); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto* edit = call.edit();

        // Checked apart from the value, because the 0.0 default below would otherwise turn a
        // missing gain into a move to 0 dB.
        if (! call.hasArg ("gain_db"))
            return Call::fail ("vca.set needs gain_db");

        const auto value = call.args.getProperty ("gain_db", 0.0);
        // Text and booleans become NaN instead of being converted, so "3" in quotes is refused by
        // the finite check below. Both limits, -60 and 6, are accepted.
        const double gainDb = value.isDouble() || value.isInt() || value.isInt64() ? (double) value : std::nan ("");

        if (! std::isfinite (gainDb) || gainDb < -60.0 || gainDb > 6.0)
            return Call::fail ("vca.set gain_db must be between -60 and 6 dB (the VCA fader tops out at +6)");

        // A fader ride of quick calls on one VCA is one undo step.
        const auto stepName = "set VCA " + name;
        const auto now = juce::Time::getMillisecondCounter();
        auto& um = edit->getUndoManager();
        // Joining needs the current undo transaction to carry this VCA's step name too, so a step
        // with another name in between, or a ride on a second VCA, starts a new one.
        const bool joins = um.getCurrentTransactionName() == stepName && now - call.session.channels().vcaSetAtMs < coalesceMs;
        // Stored after the comparison and on every accepted call, so the time runs from the latest
        // move, not the first. Calls at 0, 900 and 1800 ms share one step; a next one at 2800 ms
        // is exactly 1000 ms later and opens another.
        call.session.channels().vcaSetAtMs = now;

        if (! joins)
            call.beginStep (stepName);

        dawsession::setVcaDb (*vca, gainDb);
        // A level move replies directly and does not go through changed().
        return Call::ok();
    }

    juce::var vcaAssign (Call& call)
    {
        const auto name = call.strArg ("name"), track = call.strArg ("track");

        // Both are required; unlike vcaCreate, this does not fall back on the selected tracks.
        if (name.isEmpty() || track.isEmpty())
            return Call::fail ("vca.assign needs name + track");

        te::FolderTrack* vca = nullptr;

        if (const auto refusal = findNamed (call, name, vca); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto* edit = call.edit();

        call.beginStep ("assign " + track + " to VCA " + name);

        if (! dawsession::assignToVca (*edit, *vca, track))
            return Call::fail ("could not assign " + track + " (unknown / bus / return / already grouped?)");

        return changed (call, Call::ok());
    }

    juce::var vcaUnassign (Call& call)
    {
        const auto track = call.strArg ("track");

        if (track.isEmpty())
            return Call::fail ("vca.unassign needs a track");

        auto* edit = call.edit();

        // The track alone is enough to find its group, so findNamed is not used and the edit has
        // to be checked here.
        if (edit == nullptr)
            return Call::fail ("no edit");

        call.beginStep ("unassign " + track + " from its VCA");

        if (! dawsession::unassignFromVca (*edit, track))
            return Call::fail (track + " is not in a VCA group");

        return changed (call, Call::ok());
    }

    juce::var vcaRename (Call& call)
    {
        // The new name is trimmed and limited before any test, so the comparisons below see the
        // name that will be stored.
        const auto name = call.strArg ("name"), newName = te::names::limitTrackName (call.strArg ("new_name").trim());

        if (name.isEmpty() || newName.isEmpty())
            return Call::fail ("vca.rename needs name + new_name");

        te::FolderTrack* vca = nullptr;

        if (const auto refusal = findNamed (call, name, vca); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto* edit = call.edit();

        // This must come before the duplicate check, which would find the VCA itself and refuse.
        // It also keeps an unchanged name from opening an undo step.
        if (newName == name)
            return Call::ok();

        if (dawsession::findVca (*edit, newName) != nullptr)
            return Call::fail ("a VCA named " + quoted (newName) + " already exists");

        call.beginStep ("rename VCA " + name);
        vca->setName (newName);

        // The focus and the selection follow the VCA under its new id.
        dawcore::followRename (call.session.selection(), "vca:" + name, "vca:" + newName);
        // The host gets the old and new id before changed() tells it that the tracks and VCAs
        // differ.
        call.host.idRenamed ("vca:" + name, "vca:" + newName);

        return changed (call, Call::ok());
    }

    juce::var vcaRemove (Call& call)
    {
        const auto name = call.strArg ("name");

        if (name.isEmpty())
            return Call::fail ("vca.remove needs a name");

        te::FolderTrack* vca = nullptr;

        if (const auto refusal = findNamed (call, name, vca); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto* edit = call.edit();

        call.beginStep ("remove VCA " + name);
        // The step is opened first so that the removal falls inside it, and `vca` is not used
        // after this call.
        dawsession::removeVca (*edit, *vca);
        return changed (call, Call::ok());
    }
}

namespace dawcmd
{
// The functions keep no state of their own: what must last between calls, such as the time of the
// latest level move, lives in the session.
void registerVcaSessionCases (SessionCaseTable& table)
{
    table[10833] = vca_commands_detail::vcaCreate;
    table[10834] = vca_commands_detail::vcaSet;
    table[10835] = vca_commands_detail::vcaAssign;
    table[10836] = vca_commands_detail::vcaUnassign;
    table[11007] = vca_commands_detail::vcaRename;
    table[10837] = vca_commands_detail::vcaRemove;
}
}
