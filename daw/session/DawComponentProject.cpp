#include "daw/window/DawComponent.h"

namespace te = tracktion::engine;

void DawComponent::openEdit()
{
    auto retriever = [file = editFile] { return file; };

    if (editFile.existsAsFile() && editFile.getSize() > 0)
    {
        auto state = te::loadEditFromFile (engine, editFile, te::ProjectItemID::createNewID (0));

        if (state.isValid())
        {
            te::Edit::Options options { engine, state, te::ProjectItemID::fromProperty (state, "projectID") };
            options.editFileRetriever = retriever;
            edit = te::Edit::createEdit (std::move (options));
            return;
        }
    }

    if (editFile.existsAsFile())
    {
        // An empty or unreadable edit is kept aside, never deleted.
        auto aside = editFile.getSiblingFile ("session.corrupt-" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S")
                                              + ".tracktionedit");
        editFile.moveFileTo (aside);
        statusText = juce::String::fromUTF8 ("the session file couldn't be read \xe2\x80\x94 kept a copy as ")
                       + aside.getFileName();
    }

    edit = te::createEmptyEdit (engine, editFile);
}

bool DawComponent::saveSession()
{
    if (edit == nullptr)
        return false;

    if (fileOperations == nullptr)
        fileOperations = std::make_unique<te::EditFileOperations> (*edit);

    if (! fileOperations->save (false, true, false))
        return false;

    declinedAtChangeCount = -1;
    return true;
}

void DawComponent::autosaveTempVersion()
{
    if (edit == nullptr)
        return;

    if (fileOperations == nullptr)
        fileOperations = std::make_unique<te::EditFileOperations> (*edit);

    fileOperations->saveTempVersion (false);
}
