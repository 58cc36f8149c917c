#pragma once

#include <juce_events/juce_events.h>

namespace dawcore
{
    class Session;

    /** The session follows the control surfaces' selection (`Session::surfaceSelection()`):
        a track a surface selected is focused as the user's focus (one of a larger selection
        keeps the selection; the host shows it through `selectionChanged`), a track of another
        edit is a stale selection and is deselected, and a plug-in a surface selected selects
        its track on the surfaces when that track is a surface channel (not while the host
        holds the remote off). Message thread. */
    class SurfaceFocus : private juce::ChangeListener
    {
    public:
        explicit SurfaceFocus (Session&);
        ~SurfaceFocus() override;

        /** Listens to the session's surface selection from now on (a session no window holds
            once it is open; the session window once its views are made). */
        void start();
        /** Listens no more (a host that is going away). */
        void stop();

        /** One look at the selection after it changed: the track it focuses, or empty. */
        juce::String follow();

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        Session& session;
        bool listening = false;

        JUCE_DECLARE_NON_COPYABLE (SurfaceFocus)
    };
}
