#pragma once

// Finding and working the controls of the preferences pages in tests: rows by label, their
// controls, buttons by text, combo items, picking an item and clicking a button.
#include "daw/prefs/PrefsWidgets.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace app_prefs_pages_kit
{
    namespace pd = dawprefs::detail;

    inline juce::String u8 (const char* text)    { return juce::String::fromUTF8 (text); }

    /** The row with this label on the page, or null. */
    inline pd::Row* rowOf (pd::Page& page, const juce::String& label)
    {
        for (auto& e : page.entries)
            if (auto* row = dynamic_cast<pd::Row*> (e.component))
                if (row->label == label)
                    return row;
        return nullptr;
    }

    template <typename Control>
    Control* controlOf (pd::Page& page, const juce::String& label)
    {
        auto* row = rowOf (page, label);
        return row != nullptr ? dynamic_cast<Control*> (row->control.get()) : nullptr;
    }

    /** The button of an unlabelled row by its text, searched through the row's children. */
    inline juce::TextButton* buttonOf (pd::Page& page, const juce::String& text)
    {
        for (auto& e : page.entries)
            if (auto* row = dynamic_cast<pd::Row*> (e.component))
            {
                if (auto* b = dynamic_cast<juce::TextButton*> (row->control.get()); b != nullptr && b->getButtonText() == text)
                    return b;
                if (auto* holder = dynamic_cast<pd::OwningRow*> (row->control.get()))
                    for (auto& c : holder->owned)
                        if (auto* b = dynamic_cast<juce::TextButton*> (c.get()); b != nullptr && b->getButtonText() == text)
                            return b;
            }
        return nullptr;
    }

    inline juce::StringArray itemsOf (juce::ComboBox& combo)
    {
        juce::StringArray items;
        for (int i = 0; i < combo.getNumItems(); ++i)
            items.add (combo.getItemText (i));
        return items;
    }

    /** Picks the item with this text as a user would (the change is announced). */
    inline void choose (juce::ComboBox& combo, const juce::String& text)
    {
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == text)
            {
                combo.setSelectedId (combo.getItemId (i), juce::sendNotificationSync);
                return;
            }
        ADD_FAILURE() << "no item " << text;
    }

    /** Clicks the button and lets the click's message arrive. */
    inline void click (juce::Button& b)
    {
        bool heard = false;
        struct Heard : juce::Button::Listener
        {
            bool& flag;
            explicit Heard (bool& f) : flag (f) {}
            void buttonClicked (juce::Button*) override { flag = true; }
        } listener { heard };
        b.addListener (&listener);
        b.triggerClick();
        EXPECT_TRUE (qtest::pumpUntil ([&] { return heard; }, 5000));
        b.removeListener (&listener);
    }
}
