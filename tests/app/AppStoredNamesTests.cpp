// The names the session window stores in edit files through its own constants keep the
// spelling they were first stored with, the same as the process-wide names of them (the
// process-wide list is held headless: tests/core/CoreStoredNamesTests.cpp).
#include "daw/app/StoredIds.h"
#include "daw/window/DawComponent.h"

#include <gtest/gtest.h>

TEST (AppStoredNames, TheWindowsStoredNamesKeepTheirSpelling)
{
    const std::vector<std::tuple<const juce::Identifier*, const juce::Identifier*, const char*>> names {
        { &DawComponent::kViewProp, &storedids::view, "pelvaronView" },
        { &DawComponent::kRefPathProp, &storedids::referencePath, "pelvaronReferencePath" },
        { &DawComponent::kQuarantineOff, &storedids::quarantineOff, "qorQuarantineOff" },
    };

    for (auto& [id, processWide, text] : names)
    {
        EXPECT_EQ (id->toString(), juce::String (text));
        EXPECT_EQ (*id, *processWide) << text;
    }
}
