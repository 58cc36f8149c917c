// The project's library as the edit picker and the browser list it: its edits, its other
// items with their category words, and the edit open among them.
#include "daw/core/LibraryLists.h"

#include "daw/core/Session.h"
#include "daw/session/DawLibrary.h"
#include "daw/snapshot/SnapshotDevices.h"

#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginManager.h"
#include "engine/model/projects/Project.h"
#include "engine/model/projects/ProjectItem.h"

namespace dawcore::librarylists
{
// Items come straight from getAllProjectItems and are filtered by isEdit; `items` below keeps
// exactly the ones skipped here, so the two lists never share an entry.
std::vector<Edit> edits (Session& session)
{
    std::vector<Edit> out;

    if (auto& library = session.library(); library != nullptr)
        for (auto& item : library->getAllProjectItems())
            if (item->isEdit())
                out.push_back ({ item->getID().toString(), item->getName(), item->getDescription() });

    return out;
}

std::vector<Item> items (Session& session)
{
    std::vector<Item> out;

    if (auto& library = session.library(); library != nullptr)
    {
        for (auto& item : library->getAllProjectItems())
        {
            if (item->isEdit())
                continue;

            Item entry;
            entry.id = item->getID().toString();
            entry.name = item->getName();
            entry.type = item->getType();
            // The category is stored as a word rather than the engine's enum, so readers of the
            // list need no engine header.
            entry.category = dawsession::libraryCategoryWord (item->getCategory());
            entry.description = item->getDescription();
            entry.length = item->getLength();
            entry.file = item->getSourceFile();
            out.push_back (std::move (entry));
        }
    }

    return out;
}

// Both sides must exist: an open edit without a library answers an empty id, as there is no list
// it could stand in.
juce::String openEditId (Session& session)
{
    auto* edit = session.edit();
    return session.library() != nullptr && edit != nullptr ? edit->getProjectItemID().toString() : juce::String();
}

int openEditIndex (Session& session, const std::vector<Edit>& edits)
{
    const auto open = openEditId (session);

    // The index counts within the list passed in, so pass the one actually shown. The isNotEmpty
    // test keeps "no edit open" from matching an entry whose id is blank too.
    for (size_t i = 0; i < edits.size(); ++i)
        if (open.isNotEmpty() && edits[i].id == open)
            return (int) i;

    return -1;
}

std::vector<Plugin> plugins (Session& session)
{
    std::vector<Plugin> out;
    juce::StringArray seen;

    if (session.edit() == nullptr)
        return out;

    auto& known = session.engine().getPluginManager().knownPluginList;

    for (const auto& description : editsnapshot::hostablePluginTypes (known.getTypes()))
    {
        // The same name in two formats stays as two rows, while a second description with both
        // equal is dropped. The first one met wins, so its manufacturer and instrument flag are
        // the ones listed. The newline keeps name and format from running together.
        const auto key = description.name + "\n" + description.pluginFormatName;

        if (seen.contains (key))
            continue;

        seen.add (key);
        out.push_back ({ description.name, description.pluginFormatName, description.manufacturerName, description.isInstrument });
    }

    return out;
}
}
