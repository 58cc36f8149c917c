// The dock's chain view in the program: an edit through the window's host reaches the brain
// once, in the view's own wording, a drag queues nothing until its end, and a save stores
// what the view committed.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "tests/app/AppMixResultFixture.h"

namespace
{
    class AppChainViewWindow : public AppMixResultStemsTest
    {
    protected:
        /** Every co-edit of that prefix the stand-in received or the window still holds. */
        juce::StringArray coeditsWith (const juce::String& fragment)
        {
            auto all = coeditsReceived();
            all.addArray (w->queuedCoedits());
            juce::StringArray found;

            for (const auto& url : all)
                if (url.contains (fragment))
                    found.add (url);

            return found;
        }
    };
}

TEST_F (AppChainViewWindow, TheViewsEditsReachTheBrainOnceAndASaveKeepsThem)
{
    ASSERT_TRUE (script.replaceWithText ("{}"));
    openWith ({ "a" });
    auto* master = w->nodeForTrack ("master");   // wired: its hooks report what commands set
    ASSERT_NE (master, nullptr);
    master->setChainStep (parsed (R"({"entries": [{"type": "gain", "gain_db": 0}]})"));
    w->selectNode ("master");
    ASSERT_EQ (&w->deviceView->getHost(), &w->dockHost);

    // A project, not a scratch folder, so that its co-edits go out.
    ASSERT_TRUE (w->saveSession());
    ASSERT_FALSE (w->isScratch());
    clearQueue();

    auto& view = *w->deviceView;
    view.editParam ("gain", 0, "gain_db", -3.5, true);
    EXPECT_EQ (w->queuedCoedits().joinIntoString ("|"), "http://127.0.0.1:1/api/chain_param?device_type=gain&occurrence=0&value=-3.5000")
        << "the chain node's own report is held";

    ASSERT_TRUE (w->ensureBrain());
    w->flushCoeditsNow (10000);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return coeditsReceived().contains ("http://127.0.0.1:1/api/chain_param?device_type=gain&occurrence=0&value=-3.5000"); }, 30000))
        << coeditsReceived().joinIntoString ("\n") << " | status: " << w->statusText << " | queued: "
        << w->queuedCoedits().joinIntoString (" ") << " | lines: " << qtest::standInReceived (record).size();
    EXPECT_EQ (coeditsWith ("gain").joinIntoString ("|"), "http://127.0.0.1:1/api/chain_param?device_type=gain&occurrence=0&value=-3.5000")
        << "no second string of that edit in the hooks' wording";

    // A drag queues nothing until its end.
    clearQueue();

    for (double v : { -4.0, -5.0, -6.0 })
        view.editParam ("gain", 0, "gain_db", v, false);

    EXPECT_TRUE (w->queuedCoedits().isEmpty()) << w->queuedCoedits().joinIntoString ("\n");
    EXPECT_NEAR (master->getStemGainDb(), -6.0f, 1.0e-6f) << "the drag is heard";
    view.flushPendingCoedits();
    EXPECT_EQ (w->queuedCoedits().joinIntoString ("|"), "http://127.0.0.1:1/api/chain_param?device_type=gain&occurrence=0&value=-6.0000");

    EXPECT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("session.save"), juce::var (new juce::DynamicObject()))["ok"]);
    const auto saved = juce::parseXML (folder.getChildFile ("session.tracktionedit"));
    ASSERT_NE (saved, nullptr);
    juce::StringArray stored;
    std::function<void (const juce::XmlElement&)> collect = [&] (const juce::XmlElement& e)
    {
        if (e.hasAttribute ("pelChain"))
            stored.add (e.getStringAttribute ("pelChain"));

        for (auto* child : e.getChildIterator())
            collect (*child);
    };
    collect (*saved);

    const bool kept = std::any_of (stored.begin(), stored.end(), [] (const juce::String& text)
    {
        const auto chain = juce::JSON::parse (text);
        return chain["entries"].size() == 1 && chain["entries"][0]["type"].toString() == "gain"
            && (double) chain["entries"][0]["gain_db"] == -6.0;
    });
    EXPECT_TRUE (kept) << stored.joinIntoString ("\n");
}
