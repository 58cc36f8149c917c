// What the Engineer panel's composer offers of a headless session: the device types of the
// chain the brain last applied on a track and which files a feed link may open as the chat's
// stored pictures.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/ComposerContext.h"

namespace core_composer_context_tests
{
    struct FolderHost : qtest::KeepingHost
    {
        juce::File chatFolder() const override { return brain; }
        juce::File brain;
    };

    class CoreComposerContext : public qtest::SessionTestWith<FolderHost> {};
}

using core_composer_context_tests::CoreComposerContext;

TEST_F (CoreComposerContext, TheAttachMenusDeviceTypesFollowTheAppliedChains)
{
    namespace composer = dawcore::composer;
    auto& chains = session->mixResults().brainChains;
    chains = juce::JSON::parse (R"({"master": [{"type": "eq"}, {"type": "eq"}, {"type": ""}, {"type": "compressor"}],
                                    "Bass": [{"gain_db": -3}, {"type": "limiter"}]})");

    struct Case { const char* track; const char* types; };
    const Case cases[] = { { "master", "eq|compressor" }, { "Bass", "limiter" }, { "Gone", "" }, { "", "" } };

    for (const auto& c : cases)
        EXPECT_EQ (composer::appliedDeviceTypes (*session, c.track).joinIntoString ("|"), c.types) << c.track;

    // Thirty distinct types list the first 24.
    juce::Array<juce::var> many;

    for (int i = 0; i < 30; ++i)
        many.add (juce::JSON::parse ("{\"type\": \"t" + juce::String (i) + "\"}"));

    auto* object = new juce::DynamicObject();
    object->setProperty ("master", many);
    chains = juce::var (object);
    const auto listed = composer::appliedDeviceTypes (*session, "master");
    ASSERT_EQ (listed.size(), composer::mostDeviceTypes);
    EXPECT_EQ (listed[23], "t23");
}

TEST_F (CoreComposerContext, OnlyAPictureInTheChatsAttachmentsIsAStoredOne)
{
    host.brain = home().getChildFile ("brain");
    const auto attachments = host.brain.getChildFile ("chats/attachments");

    struct Case { juce::File file; bool stored; };
    const Case cases[] = {
        { attachments.getChildFile ("a.png"), true },
        { attachments.getChildFile ("day/b.png"), true },
        { attachments, false },
        { host.brain.getChildFile ("chats/c.png"), false },
        { home().getChildFile ("elsewhere.png"), false },
        { session->folder().getChildFile ("chats/attachments/d.png"), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcore::composer::isStoredPicture (*session, c.file), c.stored) << c.file.getFullPathName();

    // Without a folder of the host's, the project's chats hold them.
    host.brain = juce::File();
    EXPECT_TRUE (dawcore::composer::isStoredPicture (*session, session->folder().getChildFile ("chats/attachments/d.png")));
}
