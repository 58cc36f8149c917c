// The library commands on a session: adding, finding and removing library items, and making,
// renaming and deleting the project's edits as items of it. Each change is saved at once; the
// host's lists of the library follow it (libraryChanged). A session that holds its own edit
// opens its library on the first of them.
#include "daw/commands/core/LibraryArgs.h"
#include "daw/session/DawLibrary.h"

namespace library_session_commands_detail
{
    using Call = dawcmd::Call;
    using namespace libraryargs;
    namespace te = tracktion::engine;

    juce::var libraryAdd (Call& call)
    {
        auto* library = libraryOf (call);
        if (library == nullptr)
            return noLibrary();

        const auto path = call.strArg ("path");
        const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

        if (! file.existsAsFile())
            return Call::fail ("no file at " + path);

        const bool already = library->getProjectItemForFile (file) != nullptr;
        const auto name = call.strArg ("name");
        auto item = dawsession::libraryAddItem (*library, file, name, call.strArg ("description"));

        if (item == nullptr)
            return Call::fail ("could not add to the library");

        if (already)
        {
            if (name.isNotEmpty())
                item->setName (name);

            if (call.hasArg ("description"))
                item->setDescription (call.strArg ("description"));
        }

        library->save();
        call.host.libraryChanged (false);

        auto reply = okWith ({ { "id", item->getID().toString() },
                               { "name", item->getName() },
                               { "description", item->getDescription() } });
        if (already)
            reply.getDynamicObject()->setProperty ("already_in_library", true);
        return reply;
    }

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

        if (const auto name = call.strArg ("name"); name.isNotEmpty())
            item->setName (name);

        library->save();
        call.host.libraryChanged (true);
        return okWith ({ { "id", item->getID().toString() }, { "name", item->getName() } });
    }

    juce::var editRename (Call& call)
    {
        auto [library, item, refusal] = editTarget (call);
        if (item == nullptr)
            return refusal;

        const auto name = call.strArg ("name");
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

        if (isOpenEdit (call, *item))
            return Call::fail (juce::String::fromUTF8 ("can't delete the open edit \xe2\x80\x94 switch away first"));

        if (isMainEdit (call, *item))
            return Call::fail ("can't delete the main edit");

        library->removeProjectItem (item->getID(), true);
        library->save();
        call.host.libraryChanged (true);
        return Call::ok();
    }
}

namespace dawcmd
{
void registerLibrarySessionCases (SessionCaseTable& table)
{
    using namespace library_session_commands_detail;
    table[10838] = libraryAdd;
    table[10839] = librarySearch;
    table[10841] = libraryRemove;
    table[10842] = editNew;
    table[10844] = editRename;
    table[10845] = editDelete;
}
}
