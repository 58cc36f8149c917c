#pragma once

// What the tests of the Audio, MIDI and Control Surfaces pages share: callbacks that record
// what the pages ask of the window, the rows of a page found by label, and the popup menus
// the pages open, caught with their handlers so that a test can read their items and pick one
// (the controls of a row are found with the pages' kit).
#include "daw/prefs/PanelData.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/prefs/PrefsWidgets.h"
#include "tests/support/PrefsPagesKit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace prefs_device_pages_kit
{
    namespace pd = dawprefs::detail;
    using app_prefs_pages_kit::u8;

    /** Recording callbacks: every command as "key {json}", the calls of prefsChanged and of
        collectData, which answers `fresh`. */
    struct Recorder
    {
        juce::StringArray commands;
        int changes = 0, collects = 0;
        dawprefs::PanelData fresh;
        std::function<void (const juce::String&, const juce::var&)> onCommand;

        dawprefs::Callbacks callbacks()
        {
            dawprefs::Callbacks c;
            c.runCommand = [this] (const juce::String& key, const juce::var& args)
            {
                commands.add (key + " " + juce::JSON::toString (args, true));
                if (onCommand)
                    onCommand (key, args);
            };
            c.prefsChanged = [this] { ++changes; };
            c.collectData = [this] { ++collects; return fresh; };
            return c;
        }

        juce::String take()
        {
            auto all = commands.joinIntoString (";");
            commands.clear();
            return all;
        }
    };

    /** The page's rows, in order. */
    inline std::vector<pd::Row*> rowsOf (pd::Page& page)
    {
        std::vector<pd::Row*> rows;
        for (auto& e : page.entries)
            if (auto* row = dynamic_cast<pd::Row*> (e.component))
                rows.push_back (row);
        return rows;
    }

    /** The first row with the label, or null. */
    inline pd::Row* rowNamed (pd::Page& page, const juce::String& label)
    {
        return app_prefs_pages_kit::rowOf (page, label);
    }

    /** The texts of the page's notes, in order. */
    inline juce::StringArray notesOf (pd::Page& page)
    {
        juce::StringArray texts;
        for (auto& e : page.entries)
            if (auto* note = dynamic_cast<pd::Note*> (e.component))
                texts.add (note->text);
        return texts;
    }

    /** The height of the entry holding the note with the text; 0 when there is none. */
    inline int noteHeight (pd::Page& page, const juce::String& text)
    {
        for (auto& e : page.entries)
            if (auto* note = dynamic_cast<pd::Note*> (e.component))
                if (note->text == text)
                    return e.height;
        return 0;
    }

    /** The first descendant of the type (depth first), or null. */
    template <typename T>
    T* findIn (juce::Component& c)
    {
        if (auto* t = dynamic_cast<T*> (&c))
            return t;
        for (auto* child : c.getChildren())
            if (auto* t = findIn<T> (*child))
                return t;
        return nullptr;
    }

    /** The pages' menus as they were shown, with their handlers. */
    struct MenuCatcher
    {
        struct Shown
        {
            juce::PopupMenu menu;
            std::function<void (int)> handler;
        };
        std::vector<Shown> shown;

        void attach (dawprefs::PrefsPanel& panel)
        {
            panel.menuShownForTest = [this] (const juce::PopupMenu& menu, std::function<void (int)> handler)
            {
                shown.push_back ({ menu, std::move (handler) });
            };
        }

        Shown& last()  { return shown.back(); }

        /** The item with the text in the last menu, sub-menus included (null when none). */
        const juce::PopupMenu::Item* item (const juce::String& text)
        {
            for (juce::PopupMenu::MenuItemIterator it (last().menu, true); it.next();)
                if (it.getItem().text == text && it.getItem().subMenu == nullptr)
                    return &it.getItem();
            return nullptr;
        }

        /** Picks the item with the text in the last menu; false when there is none. */
        bool pick (const juce::String& text)
        {
            auto* i = item (text);
            if (i == nullptr)
                return false;
            const int id = i->itemID;
            auto handler = last().handler;
            handler (id);
            return true;
        }

        /** The last menu's lines: "# " for headers, "!" before disabled items, "*" after ticked
            ones, "> " before sub-menus; sub-menu items are not listed. */
        juce::StringArray lines()
        {
            juce::StringArray all;
            for (juce::PopupMenu::MenuItemIterator it (last().menu); it.next();)
            {
                const auto& i = it.getItem();
                if (i.isSeparator)
                    all.add ("---");
                else if (i.isSectionHeader)
                    all.add ("# " + i.text);
                else
                    all.add ((i.subMenu != nullptr ? "> " : "") + juce::String (i.isEnabled ? "" : "!") + i.text
                             + (i.isTicked ? "*" : ""));
            }
            return all;
        }
    };
}
