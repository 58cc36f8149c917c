// The engine's settings file, read by JUCE's own reader: a file nested past the guard's
// limit is kept aside beside it and the settings start afresh, and XML values kept in the
// settings go through the guarded reader and the one XML writer.
#include "engine/model/PropertyStorage.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

class EngineSettingsFile : public qtest::TempHomeTest
{
};

TEST_F (EngineSettingsFile, ASettingsFileNestedPastTheLimitIsKeptAsideAndTheSettingsStartAfresh)
{
    te::PropertyStorage storage ("QuorvelSettingsTest");
    const auto folder = storage.getAppPrefsFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("Settings.xml");
    const auto deep = "<?xml version=\"1.0\"?><PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 60000)
                      + juce::String::repeatedString ("</VALUE>", 60000) + "</PROPERTIES>";
    ASSERT_TRUE (file.replaceWithText (deep));

    auto& settings = storage.getPropertiesFile();
    EXPECT_EQ (settings.getAllProperties().size(), 0);
    const auto kept = folder.findChildFiles (juce::File::findFiles, false, "Settings.xml.*.damaged");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), deep);

    // An XML value nested past the limit reads as none; one with an emoji reads back whole.
    settings.setValue ("midiin_Deep", "<A>" + juce::String::repeatedString ("<B>", 1000) + juce::String::repeatedString ("</B>", 1000) + "</A>");
    EXPECT_EQ (storage.getXmlPropertyItem (te::SettingID::midiin, "Deep"), nullptr);

    juce::XmlElement device ("DEVICE");
    device.setAttribute ("name", juce::JSON::parse ("[\"\\ud83c\\udfb9 Keys\"]")[0].toString());   // as two surrogates
    storage.setXmlPropertyItem (te::SettingID::midiin, "Keys", device);
    EXPECT_EQ (settings.getValue ("midiin_Keys"), "<DEVICE name=\"&#127929; Keys\"/>");
    auto back = storage.getXmlPropertyItem (te::SettingID::midiin, "Keys");
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getStringAttribute ("name"), juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9 Keys"));
}
