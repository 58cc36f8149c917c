#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dawcore
{
    class Session;

    /** The project's library as what shows the session lists it (daw/core/LibraryLists.cpp):
        the edit picker and the browser's library read these; the session window's
        `refreshEditPicker` and `refreshLibraryBrowser` fill their panels from them. Message
        thread. The browser's plug-ins read `plugins`. */
    namespace librarylists
    {
        /** One edit of the library, in the library's order. */
        struct Edit
        {
            juce::String id, name, description;
        };

        /** One other item of the library, with its category's word ("imported", "rendered",
            "none", …). */
        struct Item
        {
            juce::String id, name, type, category, description;
            double length = 0.0;
            juce::File file;
        };

        /** The library's edits; none while there is no library (a scratch folder). */
        std::vector<Edit> edits (Session&);
        /** The library's other items; none while there is no library. */
        std::vector<Item> items (Session&);
        /** The id of the edit open, as the lists name it; empty without a library or an edit. */
        juce::String openEditId (Session&);
        /** Where the open edit stands among `edits` (0 the first); -1 when it is none of them. */
        int openEditIndex (Session&, const std::vector<Edit>& edits);

        /** One plug-in the session can host, as the browser lists it. */
        struct Plugin
        {
            juce::String name, format, manufacturer;
            bool isInstrument = false;
        };

        /** The plug-ins the engine knows that the session can host (as the snapshot names
            them), once each by name and format, in the engine's order; none while there is no
            edit. */
        std::vector<Plugin> plugins (Session&);
    }
}
