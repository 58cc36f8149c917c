// Preferences ▸ Audio on the real window: every combo box of the device section opens its list
// on the first click, as a pointer would give it.
#include "AppPrefsWindowFixture.h"

#include "daw/prefs/PrefsPanel.h"
#include "tests/support/PeerMouse.h"

#include <gtest/gtest.h>

class AppPrefsAudioCombo : public AppPrefsWindowTest {};

TEST_F (AppPrefsAudioCombo, EachDeviceComboOpensOnTheFirstClick)
{
    w->showPreferences (0);
    auto* panel = w->openPrefsPanel();
    ASSERT_NE (panel, nullptr);
    auto* top = panel->getTopLevelComponent();
    ASSERT_NE (top, nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return top->isShowing() && top->getPeer() != nullptr; }, 10000));
    qtest::pumpFor (200);

    std::vector<juce::ComboBox*> combos;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c); box != nullptr && box->isShowing() && box->isEnabled() && box->getNumItems() > 0)
            combos.push_back (box);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (*panel);
    ASSERT_FALSE (combos.empty()) << "the audio page shows combo boxes";

    qtest::PeerMouse mouse (*top);
    auto modals = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); };
    const int base = modals();   // the preferences window may be modal itself

    for (auto* box : combos)
    {
        SCOPED_TRACE (box->getText());
        ASSERT_EQ (modals(), base);
        mouse.click (*box, box->getLocalBounds().getCentre());
        EXPECT_TRUE (qtest::pumpUntil ([&] { return modals() > base; }, 2000))
            << "the first click opens the list";
        juce::PopupMenu::dismissAllActiveMenus();
        qtest::pumpUntil ([&] { return modals() == base; }, 2000);
        qtest::runOnMessageThread ([] {});   // what the dismissal posted has run before the next click
    }
}
