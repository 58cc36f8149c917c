// The groove pool's commands: listing, creating, exporting and importing groove templates
// (the engine's pool, kept across projects), and the edit-wide groove amount that scales
// every grooved clip at once, on the session alone. Which template a clip follows is the
// clip commands' affair.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/ClipOps.h"
#include "daw/core/Session.h"

#include "daw/session/DawGrooveMidi.h"
#include "daw/session/DawGroovePool.h"
#include "daw/snapshot/EditSnapshot.h"

#include "engine/model/Edit.h"
#include "engine/model/groove/GrooveTemplateManager.h"

namespace groove_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    // The var is taken by value, but a var that holds an object shares it by reference, so the
    // property lands in the caller's object too. The reply must already hold a DynamicObject, as
    // Call::ok() does here; on any other var getDynamicObject() gives null. Calls can be chained
    // to add several fields, as grooveSetAmount does.
    juce::var withField (juce::var reply, const char* name, const juce::var& value)
    {
        reply.getDynamicObject()->setProperty (name, value);
        return reply;
    }

    //==============================================================================
    juce::var grooveList (Call& call)
    {
        auto& pool = call.session.engine().getGrooveTemplateManager();
        juce::Array<juce::var> grooves;

        for (auto& name : pool.getTemplateNames())
        {
            const auto* groove = pool.getTemplateByName (name);

            // A name whose template can't be fetched is left out of the list instead of failing
            // the whole command.
            if (groove == nullptr)
                continue;

            juce::Array<juce::var> latenesses;

            // Strength 1.0 gives each note's lateness at full groove, so the numbers describe the
            // template itself and not the edit's current groove amount.
            for (int i = 0; i < groove->getNumberOfNotes(); ++i)
                latenesses.add (groove->getLatenessProportion (i, 1.0f));

            // DynamicObject is reference counted: wrapping the raw pointer in a var further down
            // takes ownership, so the row needs no delete.
            auto* row = new juce::DynamicObject();
            row->setProperty ("name", name);
            row->setProperty ("notes_per_beat", groove->getNotesPerBeat());
            row->setProperty ("num_notes", groove->getNumberOfNotes());
            row->setProperty ("parameterized", groove->isParameterized());
            row->setProperty ("latenesses", latenesses);
            grooves.add (juce::var (row));
        }

        return withField (Call::ok(), "grooves", grooves);
    }

    juce::var grooveCreate (Call& call)
    {
        // Trimming comes before the empty test, so a name made only of spaces is refused.
        const auto name = call.strArg ("name").trim();

        if (name.isEmpty())
            return Call::fail ("groove.create needs a name");

        int perBeat = 4;

        // The number is cut to a whole one and then held to 1..8: 2.9 becomes 2, 0 becomes 1 and
        // 12 becomes 8. Without the argument it stays at 4.
        if (call.hasArg ("notes_per_beat"))
            perBeat = juce::jlimit (1, 8, (int) (double) call.args["notes_per_beat"]);

        // The latenesses go through unchecked, even when absent (a void var). createGrooveTemplate
        // judges them and answers an empty name to refuse; otherwise the name it answers is what
        // the reply carries.
        const auto stored = dawsession::createGrooveTemplate (call.session.engine(), name, perBeat, call.args["latenesses"]);

        if (stored.isEmpty())
            return Call::fail ("groove.create needs latenesses: a non-empty array of -1..1 (all zeroes is not a groove)");

        return withField (Call::ok(), "name", stored);
    }

    juce::var grooveExport (Call& call)
    {
        const auto name = call.strArg ("name");

        if (name.isEmpty())
            return Call::fail ("groove.export needs a groove name (see groove.list)");

        const auto path = call.strArg ("path");

        // The frame's path check answers first for commands that come through it; a
        // direct caller still gets this one.
        if (path.isNotEmpty() && ! juce::File::isAbsolutePath (path))
            return Call::fail ("groove.export needs an absolute path");

        juce::String error;
        // With no path an empty File is passed and exportGroove settles the place, which is why
        // the reply reports the full path of the file it answers. An empty File coming back means
        // failure, with the reason in error.
        const auto written = dawsession::exportGroove (call.session.engine(), name, path.isNotEmpty() ? juce::File (path) : juce::File(),
                                                       &error);

        if (written == juce::File())
            return Call::fail ("could not export \"" + name + "\": " + error);

        call.host.status ("exported \"" + name + "\"");
        return withField (Call::ok(), "file", written.getFullPathName());
    }

    juce::var grooveImport (Call& call)
    {
        const auto path = call.strArg ("path");

        if (path.isEmpty())
            return Call::fail ("groove.import needs a path");

        const juce::File place (path);
        juce::Array<juce::File> files;

        // A folder gives only its direct *.trkgroove children, because the false turns off
        // recursion. Any other path, whatever its extension and even if nothing is there, goes to
        // importGroove as a single file.
        if (place.isDirectory())
            files = place.findChildFiles (juce::File::findFiles, false, "*.trkgroove");
        else
            files.add (place);

        // Sorting makes the import order, and so the order of names in the reply, independent of
        // how the file system lists the folder.
        files.sort();
        juce::Array<juce::var> names;

        // A file that yields an empty name is skipped, so one bad file doesn't stop the others.
        // The command fails only when no file at all was imported.
        for (auto& file : files)
            if (auto stored = dawsession::importGroove (call.session.engine(), file); stored.isNotEmpty())
                names.add (stored);

        if (names.isEmpty())
            return Call::fail ("no groove templates found at that path");

        call.host.status ("imported " + juce::String (names.size()) + (names.size() == 1 ? " groove" : " grooves"));
        return withField (Call::ok(), "names", names);
    }

    juce::var grooveSetAmount (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        if (! call.hasArg ("amount"))
            return Call::fail ("groove.set_amount needs an amount 0..1");

        // Only a direct call opens its own undo transaction. In an agent turn the write joins the
        // transaction that is current, so it is undone together with the rest of that transaction.
        if (! call.agentTurn)
            edit->getUndoManager().beginNewTransaction ("groove amount");

        const auto clips = dawsession::setGrooveAmount (*edit, (double) call.args["amount"], &edit->getUndoManager());
        // The amount is read back from the edit, so the status line and the reply show what is
        // stored, not what was asked: a stored 0.5 reads "50%".
        const auto amount = dawsession::grooveAmount (*edit);

        call.host.clipsChanged (dawcore::ClipChange {});

        call.host.status ("groove amount " + juce::String (juce::roundToInt (amount * 100.0)) + "%");
        auto reply = withField (Call::ok(), "amount", amount);
        return withField (reply, "clips", clips);
    }
}

namespace dawcmd
{
void registerGrooveSessionCases (SessionCaseTable& table)
{
    using namespace groove_commands_detail;

    table[11010] = grooveList;
    table[11011] = grooveCreate;
    table[11014] = grooveExport;
    table[11015] = grooveImport;
    table[11016] = grooveSetAmount;
}
}
