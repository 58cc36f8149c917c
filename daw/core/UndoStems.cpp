#include "daw/core/UndoStems.h"
#include "daw/core/RenameCarry.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/core/Session.h"
#include "daw/core/TrackStructure.h"

namespace dawcore::undostems
{
namespace
{
    juce::String excludedCoedit (const juce::String& stem, bool excluded)
    {
        return "/api/set_stem?stem=" + juce::URL::addEscapeChars (stem, true) + "&excluded=" + (excluded ? "true" : "false");
    }

    /** Moves a name from one list to the other (each once). */
    void moveName (const juce::String& name, juce::StringArray& from, juce::StringArray& to)
    {
        from.removeString (name);
        to.addIfNotAlreadyThere (name);
    }
}

bool tellBrain (Session& session, const std::map<juce::String, juce::String>& before, const CarryRename& carry)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return false;

    auto& held = session.brainLink().brainStemNames;
    auto& takenOut = session.mixResults().takenOutStems;
    auto& host = session.host();
    const auto now = trackstructure::stemTrackNames (*edit);
    bool told = false;

    const auto takeOut = [&] (const juce::String& stem)
    {
        coedits::user (session, excludedCoedit (stem, true));
        moveName (stem, held, takenOut);
    };

    const auto bringBack = [&] (const juce::String& stem)
    {
        coedits::user (session, excludedCoedit (stem, false));
        moveName (stem, takenOut, held);
    };

    for (const auto& [key, oldName] : before)
    {
        const auto found = now.find (key);

        if (found == now.end())
        {
            // The step removed the track: the brain stops mixing its stem.
            if (held.contains (oldName))
            {
                takeOut (oldName);
                told = true;
            }

            continue;
        }

        const auto& newName = found->second;

        if (newName == oldName)
            continue;

        // The step gave the track its other name back.
        auto& selection = session.selection();

        if (selection.focused == oldName)
            selection.focused = newName;

        if (const int at = selection.selected.indexOf (oldName); at >= 0)
            selection.selected.set (at, newName);

        const bool stemBack = takenOut.contains (newName);

        if (stemBack)
        {
            if (held.contains (oldName))
                takeOut (oldName);

            bringBack (newName);
        }

        if (carry != nullptr)
        {
            carry (oldName, newName, stemBack);
        }
        else
        {
            // The lane's own state follows a stem coming back; otherwise what waits for the
            // brain follows too. Then what the host keeps.
            if (stemBack)
                renamecarry::laneState (session, oldName, newName);
            else
                renamecarry::outsideEdit (session, oldName, newName);

            host.nameCarried (oldName, newName, stemBack);
        }

        told = true;
    }

    // Tracks the step brought back come back into the brain's mix.
    for (const auto& [key, name] : now)
    {
        if (before.count (key) != 0 || ! takenOut.contains (name))
            continue;

        bringBack (name);
        told = true;
    }

    return told;
}
}
