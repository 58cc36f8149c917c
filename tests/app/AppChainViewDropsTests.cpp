// Drops from the browser onto the chain view: which descriptions each kind of chain takes,
// the hover outline, the placement a dropped device gets among the hosted effects, and the
// window's callbacks for plug-ins, instruments and racks.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/look/PelPalette.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

namespace
{
    /** A recording host that also notes, at each commit, the placement the view gives a
        device added without a place of its own. */
    class DropPlacementHost : public chainview_test::RecordingHost
    {
    public:
        // Null while no view exists. SetUp points it at the fixture's view and TearDown clears it
        // before that view goes, so a commit never reads a destroyed one.
        DeviceChainView* view = nullptr;
        // One string for each commit, so its size also tells how many commits a step made.
        juce::StringArray placements;

        // The placement is read during the commit because a drop clears it again before
        // itemDropped returns; reading it afterwards would find nothing.
        void commitChain (const juce::var& c) override
        {
            // "(none)" has to differ from the empty string, which is a real placement: in front of
            // every hosted effect.
            if (view != nullptr)
                placements.add (view->dropPlacementSet ? view->placeForNewDevice() : juce::String ("(none)"));

            RecordingHost::commitChain (c);
        }
    };

    // The host is declared before the view, which is built on it, so the members' reverse
    // destruction order keeps the host alive longer.
    class AppChainViewDrops : public ::testing::Test
    {
    protected:
        DropPlacementHost host;
        std::unique_ptr<DeviceChainView> view;
        juce::Array<juce::var> hosted;
        juce::StringArray asked;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            host.view = view.get();
            view->nodeId = "Vox";
            view->setSize (1600, 260);
            // The lambda reads the member at call time, so a test can replace the array later
            // without wiring the view again.
            view->hostedPlugins = [this] { return hosted; };
        }

        void TearDown() override
        {
            host.view = nullptr;
            view.reset();
        }

        // Kept out of SetUp so that a test can also drop with no callbacks set. The brackets
        // around the rack name make an empty name visible, as "rack []".
        void wireCallbacks()
        {
            view->onAddPlugin = [this] (const juce::String& s) { asked.add ("plugin " + s); };
            view->onAddInstrument = [this] (const juce::String& s) { asked.add ("instrument " + s); };
            view->onDropRack = [this] (const juce::String& s) { asked.add ("rack [" + s + "]"); };
        }

        // Puts the view on a fresh chain. The monitor receives the chain before the view syncs,
        // and the signature is emptied so that repeating the same JSON still starts from the same
        // state. The records are cleared last, so they hold only what the test does afterwards.
        void show (const juce::String& json)
        {
            host.setChainJson (json);
            host.monitor.applyDeviceChain (host.chain, true);
            view->lastSignature = {};
            view->syncFromChain();
            host.calls.clear();
            host.placements.clear();
        }

        juce::DragAndDropTarget::SourceDetails drag (const juce::String& text, juce::Point<int> at = { 20, 100 }) const
        {
            return { juce::var (text), nullptr, at };
        }

        // The returned var shares ownership of the reference-counted object, so the plain new
        // needs no delete.
        static juce::var effect (int index, const juce::String& itemId)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("index", index);
            o->setProperty ("name", "Verb");
            o->setProperty ("kind", "external");
            o->setProperty ("item_id", itemId);
            return juce::var (o);
        }
    };
}

TEST_F (AppChainViewDrops, WhichDescriptionsEachKindOfChainTakes)
{
    // Hosted plug-ins go on tracks, buses and returns; instruments only on instrument tracks.
    struct Case { const char* key; int audioTrack; bool hostsPlugins; bool hostsInstruments; };    // audioTrack: -1 unset, 0 no, 1 yes
    // The key outweighs the audio answer: "return:r1" says it is no audio track and still refuses
    // instruments. "Synth" stands here twice because an unset callback must give the same result
    // as the answer no.
    const Case cases[] = {
        { "master", -1, false, false }, { "bus:b1", -1, true, false }, { "return:r1", 0, true, false },
        { "rack:Kit#7", -1, false, false }, { "Audio 1", 1, true, false }, { "Synth", 0, true, true }, { "Synth", -1, true, true },
    };

    for (const auto& c : cases)
    {
        view->nodeId = c.key;
        // The cases share one view, so the answer of the case before has to be taken away;
        // otherwise an unset case would inherit it.
        view->isAudioTrackChain = nullptr;

        if (c.audioTrack >= 0)
            view->isAudioTrackChain = [answer = c.audioTrack == 1] { return answer; };

        const juce::String where = juce::String (c.key) + " audio " + juce::String (c.audioTrack);
        EXPECT_TRUE (view->isInterestedInDragSource (drag ("pelbrowser:device:comp"))) << where;
        EXPECT_TRUE (view->isInterestedInDragSource (drag ("pelbrowser:rack:"))) << where;
        EXPECT_EQ (view->isInterestedInDragSource (drag ("pelbrowser:plugin:vst3-123")), c.hostsPlugins) << where;
        EXPECT_EQ (view->isInterestedInDragSource (drag ("pelbrowser:instrument:synth")), c.hostsInstruments) << where;

        // Near misses: a prefix counts only with its closing colon, in lower case and from the
        // start of the text. "pelbrowser:rack:" passes above with nothing after the colon, while
        // "pelbrowser:device" fails for want of it.
        for (auto* other : { "pelbrowser:file:/a.wav", "pelbrowser:device", "pelbrowser:plugin", "pelbrowser:devices:comp",
                             "Pelbrowser:device:comp", "peldevice:comp:0|Vox", "", "device:comp" })
            EXPECT_FALSE (view->isInterestedInDragSource (drag (other))) << where << " " << other;
    }
}

TEST_F (AppChainViewDrops, ADroppedDeviceRunsWhereItLandsAmongTheHostedEffects)
{
    hosted = { effect (3, "fx1") };
    host.monitor.setChainParts ({ "fx1" });
    show (R"({"entries":[{"type":"gate"}]})");
    ASSERT_EQ (view->pluginBoxes.size(), 1);
    auto* box = view->pluginBoxes[0];
    // The middle of the effect's box divides the two placements, so the cases lie one pixel to
    // either side of it.
    const int centre = box->getX() + box->getWidth() / 2;

    struct Case { const char* name; int x; const char* after; };
    const Case cases[] = {
        { "left of every hosted effect", centre - 1, "" },
        { "right of the effect", centre + 1, "fx1" },
    };

    for (const auto& c : cases)
    {
        // The chain is rebuilt for each case because the drop before added an entry; without this,
        // entries[1] would still be the earlier device.
        show (R"({"entries":[{"type":"gate"}]})");
        // The box's position is relative to the strip, whereas a drop is given in the view's own
        // coordinates.
        const auto at = view->getLocalPoint (&view->strip, juce::Point<int> (c.x, 100));
        view->itemDragEnter (drag ("pelbrowser:device:comp", at));
        EXPECT_TRUE (view->dragHover);
        view->itemDropped (drag ("pelbrowser:device:comp", at));

        EXPECT_FALSE (view->dragHover) << c.name;
        EXPECT_FALSE (view->dropPlacementSet) << c.name;
        ASSERT_EQ (host.placements.size(), 1) << c.name;
        EXPECT_EQ (host.placements[0], juce::String (c.after)) << c.name << ": the placement in force while the device went in";

        // The gate keeps index 0 and the new device follows it, even when its placement is the
        // empty one: the placement lives in "after", not in the entry's index.
        const auto added = host.chain["entries"][1];
        EXPECT_EQ (added["type"].toString(), "comp") << c.name;
        EXPECT_EQ (added["after"].toString(), juce::String (c.after)) << c.name << ": the add takes the placement in force";
    }

    // Outside a drop a new device has no drop placement in force.
    show (R"({"entries":[{"type":"gate"}]})");
    view->addDevice ("comp");
    ASSERT_EQ (host.placements.size(), 1);
    EXPECT_EQ (host.placements[0], "(none)");
}

TEST_F (AppChainViewDrops, PlugInsInstrumentsAndRacksGoToTheWindow)
{
    show (R"({"entries":[]})");

    struct Case { const char* description; const char* asked; };
    const Case cases[] = {
        { "pelbrowser:plugin:vst3-A:B", "plugin vst3-A:B" },
        { "pelbrowser:instrument:sampler", "instrument sampler" },
        { "pelbrowser:rack:Drum Bus", "rack [Drum Bus]" },
        { "pelbrowser:rack:", "rack []" },
        { "pelbrowser:file:/x.wav", "" },
    };

    // The first pass runs without callbacks: an empty std::function throws when called, so the
    // view has to check each one before using it.
    for (int wired = 0; wired < 2; ++wired)
    {
        if (wired == 1)
            wireCallbacks();

        for (const auto& c : cases)
        {
            asked.clear();
            view->itemDragEnter (drag (c.description));
            view->itemDropped (drag (c.description));
            EXPECT_EQ (asked.joinIntoString ("|"), wired == 1 ? c.asked : "") << c.description;
            EXPECT_FALSE (view->dragHover) << c.description << ": the outline is gone after any drop";
        }
    }

    // show() cleared the calls, so this covers the drops of both passes.
    EXPECT_TRUE (host.calls.empty()) << "none of these touches the chain";

    // The hover outline over a strip, as the program paints it.
    hosted = { effect (3, "fx1") };
    show (R"({"entries":[{"type":"gate"},{"type":"tilt"}]})");
    view->itemDragEnter (drag ("pelbrowser:device:eq"));
    juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
    {
        // The inner scope ends the Graphics before the image is saved.
        juce::Graphics g (image);
        view->paintEntireComponent (g, true);
    }
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (image, "chain-view-drop-hover.png"));

    // Calls the view's own paint without its children, so no child can cover the sampled pixel.
    // That pixel lies on the left border at half height, where the outline runs.
    auto edge = [this]
    {
        juce::Image frame (juce::Image::RGB, view->getWidth(), view->getHeight(), true);
        juce::Graphics g (frame);
        view->paint (g);
        return frame.getPixelAt (0, view->getHeight() / 2);
    };

    // Sampled while the drag begun above still hovers; the exit on the next line takes the outline
    // away.
    const auto lit = edge();
    view->itemDragExit (drag ("pelbrowser:device:eq"));
    EXPECT_FALSE (view->dragHover);
    EXPECT_EQ (edge(), PelPalette::bg.withAlpha (1.0f)) << "no outline without a drag over the view";
    EXPECT_GT (lit.getGreen(), PelPalette::bg.getGreen() + 40) << "the accent outline while it hovers";
}
