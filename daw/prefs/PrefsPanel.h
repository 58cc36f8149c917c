#pragma once

#include "daw/app/Prefs.h"
#include "daw/prefs/PanelData.h"
#include "daw/prefs/PrefsWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace dawprefs
{
    /** The preferences window's content: nine category buttons in a column on the left, a
        header naming the category, and the category's page in a scrolling area. The pages
        edit the live record in place and reach the session only through the callbacks. */
    class PrefsPanel : public juce::Component
    {
    public:
        static constexpr int numCategories = 9;
        static constexpr int columnWidth = 148, headerHeight = 38;

        /** A category of the column: painted by the panel's look, lit by the panel. */
        class CatButton : public juce::Button
        {
        public:
            explicit CatButton (const juce::String& name) : juce::Button (name) { setButtonText (name); }
            void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        };

        PrefsPanel (Prefs& prefs, PanelData data, Callbacks callbacks, std::unique_ptr<juce::Component> deviceSelector);
        ~PrefsPanel() override;

        /** The category's name, and its tooltip (the name, a line break, its sentence);
            empty outside 0..8. */
        static juce::String categoryName (int index);
        static juce::String categoryTip (int index);

        /** Shows the category (clamped to 0..8). */
        void showCategory (int index);
        /** Takes fresh data through collectData and rebuilds every page; the category stays. */
        void refreshAll();

        // The page builders, one per category (the pages are filled by their own files).
        void buildAudio();
        void buildMidi();
        void buildSurfaces();
        void buildRecording();
        void buildEditing();
        void buildAppearance();
        void buildAgent();
        void buildFiles();
        void buildAbout();

        /** A new object with the one property. */
        static juce::var arg1 (const juce::String& key, const juce::var& value);

        // The choices of the Recording, Editing, Appearance and Files & Updates pages.
        /** The position in the zoom steps of the step nearest to the factor (ties to the
            smaller step; 1000 or more from every step: the 100 % step). */
        static int zoomIndex (float factor);
        /** 16 bits the first item, 32 the third, any other depth the second; and back. */
        static int bitDepthIndex (int bits);
        static int bitDepthOf (int index);
        /** The undo length's item: 0 unlimited, 500 or more, 100 or more, else 30 edits. */
        static int undoIndex (int transactions);
        /** The auto-save item of an interval: off, 10 s, 20 s, 30 s, a minute, 5 minutes. */
        static int autosaveIndex (int seconds);

        // The Audio and MIDI pages (PrefsAudioMidiPages.cpp)
        /** The height of the device selector's entry: its lowest visible child's bottom edge
            within 190..510, plus 10; 300 when no visible child ends below 0. */
        static int selectorEntryHeight (const juce::Component& selector);
        /** An input's settings in one line: its channels, what differs from the defaults, and
            its record mode. */
        static juce::String midiInputSummary (const MidiInInfo& info);
        /** A note's name with sharps and its octave, middle C (60) being "C3". */
        static juce::String midiNoteName (int note);
        /** The settings menu of the input named so; nothing when the data has no such input. */
        void showMidiInputMenu (const juce::String& name, juce::Component& anchor);
        /** Takes fresh data and builds the MIDI page again. */
        void rebuildMidi();
        /** Switches one sync message ("clock", "timecode" or "mmc") of an output. */
        void sendSync (const juce::String& device, const juce::String& key, bool on);

        // The Control Surfaces page (PrefsSurfacesPage.cpp)
        /** Takes fresh data and builds the Control Surfaces page again. */
        void rebuildSurfaces();
        /** "(none)" (id 1), then the names (ids from 2); selects current, or "(none)" when it
            is empty or not among them. Sends nothing. */
        static void fillPortCombo (juce::ComboBox& combo, const juce::StringArray& names, const juce::String& current);
        /** Sets one device ("midi_in" or "midi_out") of a control surface. */
        void sendSurface (const juce::String& surface, const juce::String& key, const juce::var& value);
        /** The surfaces to add; a pick asks for the input port. */
        void showAddSurfaceMenu (juce::Component& anchor);
        /** The MIDI inputs to bind the surface to (a warning when there is none). */
        void showAddSurfacePortMenu (const juce::String& surface);

        /** Tests: while set, the pages' popup menus come here with their handlers instead of
            the screen. */
        std::function<void (const juce::PopupMenu&, std::function<void (int)>)> menuShownForTest;

        /** Sizes the current page to the viewport's width and the page's content. */
        void sizeCurrentPage();

        void resized() override;
        void paint (juce::Graphics&) override;

        int getCurrentCategory() const noexcept             { return currentCategory; }
        detail::Page& page (int index)                      { return *pages[(size_t) index]; }
        CatButton& categoryButton (int index)               { return *categoryButtons[(size_t) index]; }
        juce::Viewport& getViewport() noexcept              { return viewport; }
        const PanelData& getData() const noexcept           { return data; }

        /** Runs first when the panel is destroyed. */
        std::function<void()> onClose;
        Prefs& prefs;
        PanelData data;
        Callbacks callbacks;
        std::unique_ptr<juce::Component> deviceSelector;
        std::array<std::unique_ptr<CatButton>, numCategories> categoryButtons;
        std::array<std::unique_ptr<detail::Page>, numCategories> pages;
        juce::Viewport viewport;

    private:
        void runBuilders();
        /** The Audio page lays itself out again when the device selector's rows change (another
            device type brings other rows): the selector's entry takes its new height. */
        void selectorChanged();
        struct SelectorWatch;
        std::unique_ptr<SelectorWatch> selectorWatch;
        int currentCategory = 0;

        // The MIDI and Control Surfaces pages' menus go through here; while the tunnel starts
        // one rebuild of the Control Surfaces page is pending at a time.
        void showPageMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                           std::function<void (int)> handler);
        /** Runs the command through the runCommand callback, when it is set. */
        void runPageCommand (const juce::String& key, const juce::var& args);
        bool tunnelRebuildPending = false;
        /** While the panel exists the "Connected" row is compared with the store every so
            often, so that a grant made, revoked or expired shows without reopening it. */
        void watchConnectedApps();
        bool connectedWatchPending = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE (PrefsPanel)
    };
}
