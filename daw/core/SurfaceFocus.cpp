// The session following the control surfaces' selection: a track a surface selected becomes
// the user's focus, a stale track of another edit leaves the selection, and a plug-in selects
// its track on the surfaces.
#include "daw/core/SurfaceFocus.h"

#include "daw/core/Session.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/model/SelectionManager.h"
#include "engine/model/Track.h"
#include "engine/model/Plugin.h"

namespace te = tracktion::engine;

namespace dawcore
{
SurfaceFocus::SurfaceFocus (Session& s) : session (s) {}

void SurfaceFocus::start()
{
    if (! std::exchange (listening, true))
        session.surfaceSelection().addChangeListener (this);
}

SurfaceFocus::~SurfaceFocus()
{
    stop();
}

void SurfaceFocus::stop()
{
    if (std::exchange (listening, false))
        session.surfaceSelection().removeChangeListener (this);
}

juce::String SurfaceFocus::follow()
{
    if (session.edit() == nullptr)
        return {};

    auto& selection = session.surfaceSelection();
    const auto items = selection.getSelectedObjects();

    for (auto* item : items)
        if (auto* track = dynamic_cast<te::Track*> (item))
        {
            if (! session.surfaces().isOurs (*track))
            {
                // A track of another edit is a stale selection.
                selection.deselect (track);
                return {};
            }

            return track->getName();
        }

    if (session.host().remoteHeldOff())
        return {};

    for (auto* item : items)
        if (auto* plugin = dynamic_cast<te::Plugin*> (item))
        {
            if (auto* track = plugin->getOwnerTrack();
                track != nullptr && session.surfaces().isOurs (*track) && dawsession::isSurfaceChannel (*track))
                dawsession::selectTrackOnSurfaces (selection, track);

            return {};
        }

    return {};
}

void SurfaceFocus::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto name = follow();
    auto& picked = session.selection();

    if (name.isEmpty() || name == picked.focused)
        return;

    // Focusing one track of a larger selection keeps the selection.
    if (! (picked.selected.size() > 1 && picked.selected.contains (name)))
    {
        picked.selected = juce::StringArray (name);
        picked.anchor = name;
    }

    session.host().selectionChanged (name);
    picked.focused = name;
}
}
