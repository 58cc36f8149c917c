// The Files & Updates page (the folder for new projects, auto-save, export defaults,
// plug-in scanning and pictures, updates and logs) and the About page.
#include "daw/prefs/PrefsPanel.h"

#include "daw/window/KeyMappings.h"
#include "daw/window/WindowTexts.h"

namespace dawprefs
{
    namespace
    {
        /** A text button that calls the callback when it is set. */
        std::unique_ptr<juce::TextButton> actionButton (const juce::String& text, const std::function<void()>& action)
        {
            auto button = std::make_unique<juce::TextButton> (text);
            // The button keeps a reference to the callback, so the argument must outlive it; the
            // callers pass members of callbacks, never a temporary. It is tested at click time, so
            // a callback that is set later takes effect without a rebuild.
            button->onClick = [&action]
            {
                if (action)
                    action();
            };
            return button;
        }
    }

    // Rounds a stored interval up to the next listed one: 15 seconds shows "Every 20 s" and 45
    // shows "Every minute". Anything above 60 shows "Every 5 minutes", and zero or less shows
    // "Off".
    int PrefsPanel::autosaveIndex (int seconds)
    {
        if (seconds < 1)  return 0;
        if (seconds <= 10) return 1;
        if (seconds <= 20) return 2;
        if (seconds <= 30) return 3;
        if (seconds <= 60) return 4;
        return 5;
    }

    void PrefsPanel::buildFiles()
    {
        using namespace detail;
        auto& p = *pages[7];
        auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
        auto changed = [this]
        {
            if (callbacks.prefsChanged)
                callbacks.prefsChanged();
        };
        // The field must be one that outlives the page, because the handler writes to it on every
        // click. Tip is the longer hover text and may be left out; hint goes into the row itself.
        auto toggle = [&] (const char* label, const juce::String& caption, bool& field, int width, const juce::String& hint,
                           const juce::String& tip = {})
        {
            p.add (std::make_unique<Row> (label, makeToggle (caption, field, [&field, changed] (bool on)
            {
                field = on;
                changed();
            }), width, hint, tip), 28);
        };

        p.add (std::make_unique<SectionHeader> ("Projects"), 26);
        // A Note stands in for the control, so the folder is shown but cannot be typed over. The
        // text is read once here, and a new folder appears only when the page is built again from
        // fresh data.
        p.add (std::make_unique<Row> ("New projects in", std::make_unique<Note> (data.projectRootText), 344), 28);
        // The empty label makes this button read as part of the row above. The tip has the form
        // categoryTip also uses: a title, a line break, then the explanation.
        p.add (std::make_unique<Row> ("", actionButton (u8 ("Choose\xe2\x80\xa6"), callbacks.chooseProjectFolder), 140, "",
                                      "Choose the projects folder\nWhere new projects are created. Existing projects stay where they are."), 28);

        // Holds the seconds for each item below, in the same order as the results of
        // autosaveIndex. A stored 45 stays 45 while "Every minute" is shown, and becomes 60 once
        // that item is picked.
        static constexpr int intervals[] = { 0, 10, 20, 30, 60, 300 };
        p.add (std::make_unique<Row> ("Auto-save", makeCombo ({ "Off", "Every 10 s", "Every 20 s", "Every 30 s", "Every minute", "Every 5 minutes" },
                                                              autosaveIndex (prefs.autosaveSeconds), [this, changed] (int i)
        {
            // The limit keeps the index inside the six entries whatever the combo reports.
            prefs.autosaveSeconds = intervals[juce::jlimit (0, 5, i)];
            changed();
        }), 224, windowtexts::autosaveHint (dawui::commandKeyText ("session.save"))), 28);

        p.addGap (10);
        p.add (std::make_unique<SectionHeader> ("Export"), 26);
        // bitDepthIndex selects the item and bitDepthOf turns a pick back into a depth, so a
        // change to these items has to be made in both of them too.
        p.add (std::make_unique<Row> ("Bit depth", makeCombo ({ "16-bit", "24-bit", "32-bit float" }, bitDepthIndex (prefs.exportBitDepth),
                                                              [this, changed] (int i)
        {
            prefs.exportBitDepth = bitDepthOf (i);
            changed();
        }), 224), 28);
        toggle ("Dither", "On", prefs.exportDither, 140, "when exporting below 32-bit");

        p.addGap (10);
        p.add (std::make_unique<SectionHeader> ("Plug-ins"), 26);
        p.add (std::make_unique<Row> ("", actionButton (u8 ("Scan / manage plug-ins\xe2\x80\xa6"), callbacks.openPluginManager), 220, "",
                                      windowtexts::pluginManagerTip()), 28);
        // The tip passes through u8 because it contains dashes outside ASCII; the caption and the
        // hint do not need it.
        toggle ("Dock pictures", "Picture each plug-in's window", prefs.plugin_previews, 260, "in the device dock",
                u8 ("Dock pictures\nThe device dock shows a small picture of each third-party plug-in's window. A plug-in's "
                    "own window is pictured while you have it open \xe2\x80\x94 Quorvel never opens one by itself for a "
                    "picture, so a plug-in that misbehaves there cannot take Quorvel down \xe2\x80\x94 and until then its box "
                    "is drawn plain. A picture already taken stays."));

        p.addGap (10);
        p.add (std::make_unique<SectionHeader> ("Updates"), 26);
        toggle ("Check on launch", "On", prefs.autoCheckUpdates, 140, {});
        p.add (std::make_unique<Row> ("", actionButton (u8 ("Check now\xe2\x80\xa6"), callbacks.checkForUpdates), 140, "",
                                      "Check for updates\nAsks the update channel whether a newer build exists, and offers to install it."), 28);
        p.add (std::make_unique<Row> ("", actionButton ("Reveal settings & logs", callbacks.revealLogs), 200, "",
                                      windowtexts::revealLogsTip()), 28);
    }

    void PrefsPanel::buildAbout()
    {
        using namespace detail;
        // Index 8 is the position of "About" in the category table.
        auto& p = *pages[8];

        p.add (std::make_unique<SectionHeader> ("About"), 26);
        // Both lines are copied from data when the page is built, so refreshAll is what brings in
        // changed texts. The notices line gets twice the usual height to leave room for wrapping.
        p.add (std::make_unique<Note> (data.versionLine), 28);
        p.add (std::make_unique<Note> (data.noticesLine), 56);
        p.addGap (6);
        p.add (std::make_unique<Row> ("", actionButton ("Third-party notices", callbacks.showNotices), 200, "",
                                      "Third-party notices\nThe licences of the open-source components this app is built on."), 28);
    }
}
