// The session window builds its engine from the program's three objects: its settings, its
// interface hooks and its engine behaviour (their own tests are tests/core/CoreEngineSetupTests.cpp).
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"
#include "daw/window/DawComponent.h"

#include "engine/model/EngineConstants.h"
#include "engine/model/PluginManager.h"

#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

class AppEngineSetupWindow : public qtest::TempHomeTest {};

TEST_F (AppEngineSetupWindow, SessionWindowEngineIsBuiltFromTheThreeObjects)
{
    // The default pan law is global to the process, not held by one engine. It is read before the
    // window exists, so that the last line can put it back for tests that run later.
    auto lawBefore = te::getDefaultPanLaw();
    auto folder = home().getChildFile ("song");
    folder.createDirectory();
    auto window = std::make_unique<DawComponent> (folder);
    auto& engine = window->getEngine();

    // A null cast means the engine runs on some other class. This one is asserted because the
    // pointer is dereferenced below; the two behaviours are only checked for their type.
    auto* settings = dynamic_cast<dawsession::EngineSettings*> (&engine.getPropertyStorage());
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getApplicationName(), "Quorvel");
    EXPECT_NE (dynamic_cast<dawsession::DawUIBehaviour*> (&engine.getUIBehaviour()), nullptr);
    EXPECT_NE (dynamic_cast<dawsession::DawEngineBehaviour*> (&engine.getEngineBehaviour()), nullptr);

    auto settingsDir = juce::SystemStats::getEnvironmentVariable ("QUORVEL_ENGINE_SETTINGS_DIR", {});
    EXPECT_EQ (settings->getPropertiesFile().getFile(), juce::File (settingsDir).getChildFile ("Settings.xml"));

    // The type name is streamed so that a failure tells which of the six is missing, as the loop
    // goes on past it.
    for (auto* type : { "pelvaronChain", "pelvaronChainTail", "pelvaronArp", "pelvaronSampler", "pelvaronClick", "pelvaronKeyFilter" })
        EXPECT_TRUE (engine.getPluginManager().isBuiltInType (type)) << type;

    auto click = home().getChildFile (".local/share/Quorvel/silent-click.wav");
    EXPECT_TRUE (click.existsAsFile());
    EXPECT_EQ (engine.getPropertyStorage().getProperty (te::SettingID::clickTrackSampleSmall).toString(), click.getFullPathName());

    EXPECT_EQ (te::getDefaultPanLaw(), te::PanLaw::balance);
    // `engine` and `settings` refer into the window, so checks on them must come before this.
    window.reset();
    te::setDefaultPanLaw (lawBefore);
}
