// The library commands on a session: adding, finding, importing and removing library items
// (an item becomes a track, or fills a pad), and making,
// renaming and deleting the project's edits as items of it. Each change is saved at once; the
// host's lists of the library follow it (libraryChanged). A session that holds its own edit
// opens its library on the first of them.
#include "daw/commands/core/LibraryArgs.h"
#include "daw/core/project/AudioDrop.h"
#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawLibrary.h"

#include "engine/model/clips/AudioFile.h"

namespace library_session_commands_detail
{
    using Call = dawcmd::Call;
    using namespace libraryargs;
    namespace te = tracktion::engine;

    // Adding a file the library already holds is no error: that item takes the given name and
    // description, and the reply carries "already_in_library".
    juce::var libraryAdd (Call& call)
    {
        auto* library = libraryOf (call);
        if (library == nullptr)
            return noLibrary();

        const auto path = call.strArg ("path");
        // A relative path becomes an empty File, which fails the existence test below, so it is
        // refused rather than resolved against the working folder.
        const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

        if (! file.existsAsFile())
            return Call::fail ("no file at " + path);

        // Asked before the add, because afterwards the file would be found whether it was new or
        // not.
        const bool already = library->getProjectItemForFile (file) != nullptr;
        const auto name = call.strArg ("name");
        auto item = dawsession::libraryAddItem (*library, file, name, call.strArg ("description"));

        if (item == nullptr)
            return Call::fail ("could not add to the library");

        if (already)
        {
            // An empty name leaves the item's present name alone. The description goes by hasArg
            // instead of by its text.
            if (name.isNotEmpty())
                item->setName (name);

            if (call.hasArg ("description"))
                item->setDescription (call.strArg ("description"));
        }

        library->save();
        call.host.libraryChanged (false);

        // The fields are read back from the item after the changes, so the caller sees what the
        // library now holds, not what it sent.
        auto reply = okWith ({ { "id", item->getID().toString() },
                               { "name", item->getName() },
                               { "description", item->getDescription() } });
        if (already)
            reply.getDynamicObject()->setProperty ("already_in_library", true);
        return reply;
    }

    // Refuses a blank query before searching. A query that matches nothing is still a success,
    // with an empty "matches" array.
    juce::var librarySearch (Call& call)
    {
        auto* library = libraryOf (call);
        if (library == nullptr)
            return noLibrary();

        const auto query = call.strArg ("query");
        if (query.trim().isEmpty())
            return Call::fail ("library.search needs a query");

        juce::Array<juce::var> matches;

        for (auto* item : dawsession::librarySearch (*library, query))
        {
            // The var made at the end of the loop body takes a counted reference to this object,
            // so nothing here deletes it.
            auto* row = new juce::DynamicObject();
            row->setProperty ("id", item->getID().toString());
            row->setProperty ("name", item->getName());
            row->setProperty ("type", item->getType());
            row->setProperty ("path", item->getSourceFile().getFullPathName());
            matches.add (juce::var (row));
        }

        return okWith ({ { "matches", matches } });
    }

    juce::var libraryRemove (Call& call)
    {
        auto* library = libraryOf (call);
        if (library == nullptr)
            return noLibrary();

        // The session layer decides whether the item may go, and is handed the open edit for that.
        // It answers with the refusal's text; an empty text means the item was removed.
        if (const auto refusal = dawsession::libraryRemoveItem (*library, call.strArg ("id"), call.edit()); refusal.isNotEmpty())
            return Call::fail (refusal);

        call.host.libraryChanged (false);
        return Call::ok();
    }

    //==============================================================================
    juce::var editNew (Call& call)
    {
        auto* library = libraryOf (call);
        if (library == nullptr)
            return noLibrary();

        auto item = library->createNewEdit();
        if (item == nullptr)
            return Call::fail ("could not create a new edit");

        // Without a name the new edit keeps the one it was created with; the reply reports
        // whichever applies.
        if (const auto name = call.strArg ("name"); name.isNotEmpty())
            item->setName (name);

        library->save();
        call.host.libraryChanged (true);
        return okWith ({ { "id", item->getID().toString() }, { "name", item->getName() } });
    }

    juce::var editRename (Call& call)
    {
        // A null item covers both refusals of editTarget, no library and no such edit, so past
        // this test the library is there too.
        auto [library, item, refusal] = editTarget (call);
        if (item == nullptr)
            return refusal;

        const auto name = call.strArg ("name");
        // The trim serves the test alone: a name of spaces is refused, but a good name is stored
        // with its outer spaces.
        if (name.trim().isEmpty())
            return Call::fail ("edit.rename needs a name");

        item->setName (name);
        library->save();
        call.host.libraryChanged (true);
        return Call::ok();
    }

    juce::var editDelete (Call& call)
    {
        auto [library, item, refusal] = editTarget (call);
        if (item == nullptr)
            return refusal;

        // Both refusals must come before the removal, which cannot be taken back here. When the
        // main edit is also the open one, this message wins.
        if (isOpenEdit (call, *item))
            return Call::fail (juce::String::fromUTF8 ("can't delete the open edit \xe2\x80\x94 switch away first"));

        if (isMainEdit (call, *item))
            return Call::fail ("can't delete the main edit");

        // The true asks the engine to delete the edit's file as well as its entry in the library.
        library->removeProjectItem (item->getID(), true);
        library->save();
        call.host.libraryChanged (true);
        return Call::ok();
    }
}

namespace library_session_commands_detail
{
    /** library.import: the item's file onto a pad (slot.set_clip, with a track AND a scene) or
        as a new track of its own (the drop of a file: named after it; register false makes
        it a stem the brain learns of by its engine facts). */
    juce::var libraryImport (Call& call)
    {
        auto* library = libraryOf (call);
        if (library == nullptr)
            return noLibrary();

        auto item = itemById (call, *library);
        if (item == nullptr)
            return Call::fail ("no library item " + call.strArg ("id"));

        const auto file = item->getSourceFile();
        if (! file.existsAsFile())
            return Call::fail ("library item's file is missing");

        // The two arguments must agree: both given fills a pad, both absent makes a track. A track
        // without a scene gives true != false and is refused with "there is no scene".
        const bool track = call.hasArg ("track"), scene = call.hasArg ("scene");
        const juce::String either ("library.import takes a track AND a scene (the pad to fill), or neither (the item becomes a new track) - ");

        if (track != scene)
            return Call::fail (either + (track ? "there is no scene" : "there is no track"));

        if (track)
        {
            // The pad route hands the raw values to slot.set_clip and returns that command's reply
            // as it stands, without the "imported" and "file" fields of the track route.
            // "length_beats" is passed on only when given, so slot.set_clip can tell it was left
            // out.
            auto* args = new juce::DynamicObject();
            args->setProperty ("track", call.args["track"]);
            args->setProperty ("scene", call.args.getProperty ("scene", -1));
            args->setProperty ("source", file.getFullPathName());
            if (call.hasArg ("length_beats"))
                args->setProperty ("length_beats", call.args["length_beats"]);
            return call.session.run ("slot.set_clip", juce::var (args));
        }

        // The last field is the reverse of "register": left out, the argument reads true and the
        // field is false; register false makes it true.
        auto result = dawcore::drops::dropAudio (call.session, file, { {}, 0.0, false, ! call.boolArg ("register", true) });

        // A result that is no object means the drop failed. The file is then examined again just
        // to word the refusal.
        if (! result.isObject())
        {
            const auto problem = dawsession::audioFileProblem (te::AudioFile (file));

            // A specific problem is quoted in the message. No problem found, or the plain "not
            // readable" one, falls through to the general wording below.
            if (problem.isNotEmpty() && problem != dawsession::notReadableAudio)
                return Call::fail ("couldn't import \"" + item->getName() + "\" as a track (" + file.getFileName() + ": " + problem + ")");

            return Call::fail ("couldn't import \"" + item->getName() + "\" as a track (" + file.getFileName()
                               + " is not a readable audio file)");
        }

        // This points into the object that result shares, so the two fields join whatever the drop
        // already reported.
        auto* reply = result.getDynamicObject();
        reply->setProperty ("imported", item->getName());
        reply->setProperty ("file", file.getFullPathName());
        return result;
    }
}

namespace dawcmd
{
// The entries are plain functions that get all they need from the Call, so no state is kept
// between commands. A number used twice would leave only the later function in place.
void registerLibrarySessionCases (SessionCaseTable& table)
{
    using namespace library_session_commands_detail;
    table[10838] = libraryAdd;
    table[10839] = librarySearch;
    table[10840] = libraryImport;
    table[10841] = libraryRemove;
    table[10842] = editNew;
    table[10844] = editRename;
    table[10845] = editDelete;
}
}
