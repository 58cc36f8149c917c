#pragma once

#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"

#include "engine/model/Edit.h"
#include "engine/model/projects/Project.h"

#include <initializer_list>
#include <utility>

/** What the library and edit commands read alike, on the session and in the window: the
    session's library, the item and the edit item that `id` names, and the open and the main
    edit. */
namespace libraryargs
{
    using Call = dawcmd::Call;

    /** {"ok": true} with the fields in order. */
    inline juce::var okWith (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto reply = Call::ok();
        for (const auto& [name, value] : fields)
            reply.getDynamicObject()->setProperty (name, value);
        return reply;
    }

    /** The session's library; null when there is none. */
    inline tracktion::engine::Project* libraryOf (Call& call)
    {
        return call.session.libraryForCommands();
    }

    inline juce::var noLibrary()
    {
        return Call::fail ("no library");
    }

    /** The refusal of an `id` that names no edit of the library (or no id at all). */
    inline juce::var noSuchEdit (const Call& call)
    {
        const auto id = call.strArg ("id");
        return Call::fail (id.isEmpty() ? juce::String ("give id: the edit's id, from edits.list[] in the snapshot")
                                        : "there is no edit with the id '" + id + "' - edits.list[] in the snapshot has them");
    }

    /** The library's item by the `id` argument; null when there is none. */
    inline tracktion::engine::ProjectItem::Ptr itemById (Call& call, tracktion::engine::Project& library)
    {
        const auto id = call.strArg ("id");
        return id.isEmpty() ? nullptr : library.getProjectItemForID (tracktion::engine::ProjectItemID (id));
    }

    /** The library and its edit item that `id` names; without either, the refusal. */
    struct EditTarget
    {
        tracktion::engine::Project* library = nullptr;
        tracktion::engine::ProjectItem::Ptr item;
        juce::var refusal;
    };

    inline EditTarget editTarget (Call& call)
    {
        EditTarget target;
        target.library = libraryOf (call);

        if (target.library == nullptr)
        {
            target.refusal = noLibrary();
            return target;
        }

        target.item = itemById (call, *target.library);

        if (target.item == nullptr || ! target.item->isEdit())
        {
            target.item = nullptr;
            target.refusal = noSuchEdit (call);
        }

        return target;
    }

    /** The item is the edit the session has open. */
    inline bool isOpenEdit (Call& call, const tracktion::engine::ProjectItem& item)
    {
        auto* edit = call.edit();
        return edit != nullptr && edit->getProjectItemID() == item.getID();
    }

    /** The item is the project's main edit, "session.tracktionedit" in its folder. */
    inline bool isMainEdit (Call& call, const tracktion::engine::ProjectItem& item)
    {
        return item.getSourceFile() == call.session.folder().getChildFile ("session.tracktionedit");
    }
}
