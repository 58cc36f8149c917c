// The chain view's face switches: each setter keeps its switch in the view and reaches the
// faces of its type (and only those), a face built later shows the switch, the width scope
// and the spectrogram's switches are normalised for the faces while the view keeps what it
// was given, and only the pictures that change repaint.
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/faces/ClipFaceGraph.h"
#include "daw/devices/faces/CompGraph.h"
#include "daw/devices/faces/DelayFaceGraph.h"
#include "daw/devices/faces/GateGraph.h"
#include "daw/devices/faces/IrFaceGraph.h"
#include "daw/devices/faces/MbFaceGraph.h"
#include "daw/devices/faces/OdFaceGraph.h"
#include "daw/devices/faces/RevFaceGraph.h"
#include "daw/devices/faces/SatDialFaceGraph.h"
#include "daw/devices/faces/SatFaceGraph.h"
#include "daw/devices/faces/SpectrogramGraph.h"
#include "daw/devices/faces/WidthGraph.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/FaceKit.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace chainview_flags_test
{
    using chainview_test::RecordingHost;
    using Box = DeviceChainView::DeviceBox;
    using namespace devicegraphs;

    // Whether the settings stand at the top level or under low, mid and high decides satMultiband,
    // and with it the face's class: SatDialFaceGraph for this entry, SatFaceGraph for the next
    // one. The pointers also serve as identities, since the first test compares a row's entry with
    // kMultiSat by address, not by text.
    const char* const kSingleSat = R"({"type":"saturation","drive_db":6})";
    const char* const kMultiSat = R"({"type":"saturation","low":{"drive_db":3},"mid":{"drive_db":3},"high":{"drive_db":3}})";

    // Works on a view over an empty chain, so the strip holds just the boxes a test adds. The
    // tests reach into the view's own members and its boxes' faces directly.
    class AppChainViewFlags : public ::testing::Test
    {
    protected:
        RecordingHost host;
        // Built on a reference to the host, so it has to go first: it is declared after the host
        // and TearDown resets it explicitly.
        std::unique_ptr<DeviceChainView> view;

        void SetUp() override
        {
            host.setChainJson (R"({"entries": []})");
            view = std::make_unique<DeviceChainView> (host);
            // With the timer stopped, no periodic callback can touch the boxes or repaint a face
            // between a setter and the check after it.
            view->stopTimer();
            view->nodeId = "master";
            view->setSize (1400, 260);
        }

        void TearDown() override
        {
            view.reset();
        }

        /** A box of the type standing in the view's strip (the setters reach those). */
        Box& add (const juce::String& type, const juce::String& entryJson = {})
        {
            // Without an entry the box gets the barest one for its type: "comp" becomes
            // {"type":"comp"}.
            const auto json = entryJson.isNotEmpty() ? entryJson : R"({"type":")" + type + "\"}";
            const auto entry = juce::JSON::parse (json);
            // Numbers boxes of the same type from zero in strip order: the first "comp" gets 0,
            // the second 1, whatever other types stand between them.
            int occurrence = 0;

            for (auto* b : view->deviceBoxes)
                occurrence += b->type == type ? 1 : 0;

            // The size is read before the box is added, so the index passed equals the position
            // the box is about to take. The raw pointer goes to the view's list and the fixture
            // never deletes it.
            auto* box = new Box (*view, type, occurrence, entry, view->deviceBoxes.size());
            box->setBounds (0, 0, 400, 220);
            view->deviceBoxes.add (box);
            return *box;
        }

        /** A box built outside the strip, as a rebuild builds it. */
        std::unique_ptr<Box> fresh (const juce::String& type, const juce::String& entryJson = {})
        {
            const auto json = entryJson.isNotEmpty() ? entryJson : R"({"type":")" + type + "\"}";
            // The box is not put in deviceBoxes, so no setter can reach it and its face has to
            // take the switches from the view while it is built. The caller owns it and must drop
            // it before the view goes.
            return std::make_unique<Box> (*view, type, 0, juce::JSON::parse (json), 0);
        }

        template <typename Face>
        static Face& faceOf (Box& b)
        {
            // A missing face or one of another class throws, which gtest reports as a failure. An
            // ASSERT cannot be used here, because it returns without a value and this function
            // must return a reference.
            auto* f = dynamic_cast<Face*> (b.face.get());

            if (f == nullptr)
                throw std::runtime_error (("no face of the kind on a " + b.type).toStdString());

            return *f;
        }
    };

    /** One boolean switch: its setter, the view's member, the box it reaches and how its face
        shows the switch. */
    struct BoolRow
    {
        const char* name;
        void (DeviceChainView::* setter) (bool);
        bool DeviceChainView::* stored;
        const char* type;
        // Null where the bare type is enough. The saturation rows set it, as they share one type
        // and differ by entry alone.
        const char* entry;
        std::function<bool (Box&)> shown;
    };

    // Makes a reader for one face member. The member's type is a template parameter and the value
    // is cast, so the faces need not declare their flags alike.
    template <typename Face, typename Flag>
    std::function<bool (Box&)> flagOf (Flag Face::* flag)
    {
        return [flag] (Box& b) -> bool
        {
            auto* f = dynamic_cast<Face*> (b.face.get());
            // A box with the wrong face records a failure and then reads as false, so the loop
            // goes on to the other boxes instead of dereferencing null.
            EXPECT_NE (f, nullptr) << b.type;
            return f != nullptr && (bool) (f->*flag);
        };
    }

    std::vector<BoolRow> boolRows()
    {
        using DCV = DeviceChainView;
        return {
            { "comp scope", &DCV::setCompScope, &DCV::compScope, "comp", nullptr, flagOf (&CompGraph::scopeView) },
            { "gate tape", &DCV::setGateTape, &DCV::gateTape, "gate", nullptr, flagOf (&GateGraph::tapeView) },
            { "mb tapes", &DCV::setMbTapes, &DCV::mbTapes, "mb_comp", nullptr, flagOf (&MbFaceGraph::tapes) },
            { "sat cards", &DCV::setSatCards, &DCV::satCards, "saturation", kMultiSat, flagOf (&SatFaceGraph::cards) },
            { "sat tape", &DCV::setSatTape, &DCV::satTape, "saturation", kSingleSat, flagOf (&SatDialFaceGraph::tape) },
            { "clip scope", &DCV::setClipScope, &DCV::clipScope, "clip", nullptr, flagOf (&ClipFaceGraph::scopeView) },
            { "od scope", &DCV::setOdScope, &DCV::odScope, "overdrive", nullptr, flagOf (&OdFaceGraph::scope) },
            { "rev tape", &DCV::setRevTape, &DCV::revTape, "return_reverb", nullptr, flagOf (&RevFaceGraph::tapeView) },
            { "delay tape", &DCV::setDelayTape, &DCV::delayTape, "return_delay", nullptr, flagOf (&DelayFaceGraph::tapeView) },
            { "ir print", &DCV::setIrPrint, &DCV::irPrint, "return_convolution", nullptr, flagOf (&IrFaceGraph::printView) },
        };
    }
}

using namespace chainview_flags_test;

TEST_F (AppChainViewFlags, EachSwitchReachesEveryFaceOfItsKindOnlyAndLaterFacesTakeIt)
{
    const auto rows = boolRows();

    // Two boxes of every kind the switches reach, in one strip.
    for (const auto& r : rows)
    {
        // A null entry becomes an empty string here, which add() replaces with the type's bare
        // entry.
        const juce::String entry = r.entry != nullptr ? juce::String (r.entry) : juce::String();
        add (r.type, entry);
        add (r.type, entry);
    }

    for (const auto& r : rows)
    {
        // On first, then off: ending on false puts the switch back before the next row, and the
        // check that all other switches are still off depends on that.
        for (const bool on : { true, false })
        {
            (view.get()->*r.setter) (on);
            EXPECT_EQ (view.get()->*r.stored, on) << r.name;

            int reached = 0;

            for (const auto& other : rows)
            {
                for (auto* box : view->deviceBoxes)
                {
                    // The type settles the match except for saturation, where two rows share it.
                    // There the box's multiband state must agree with the row's entry, otherwise
                    // the reader would be used on a face of the other class and record a failure.
                    const bool sameKind = box->type == juce::String (other.type)
                                          && (box->type != "saturation" || box->satMultiband == (other.entry == kMultiSat));

                    if (! sameKind)
                        continue;

                    const bool shown = other.shown (*box);

                    // Rows are told apart by address. Both references point into the same vector,
                    // so equal addresses mean the row whose setter was just called.
                    if (&other == &r)
                    {
                        EXPECT_EQ (shown, on) << r.name << " on " << box->type;
                        ++reached;
                    }
                    else
                    {
                        // Every other switch is still off: no setter reaches a face of another kind.
                        EXPECT_FALSE (shown) << r.name << " reached the " << other.name << " face";
                    }
                }
            }

            // Guards against an empty pass: if no box matched the row, the checks inside the loops
            // would never run and nothing else would fail.
            EXPECT_EQ (reached, 2) << r.name;

            // A face built after the setter shows the switch with no further call.
            auto later = fresh (r.type, r.entry != nullptr ? juce::String (r.entry) : juce::String());
            // Checked in the off pass too, so a later face has to follow the view's current value
            // and not merely start with the switch on.
            EXPECT_EQ (r.shown (*later), on) << r.name << " on a later face";
        }
    }
}

TEST_F (AppChainViewFlags, TheSaturationSwitchesKeepToTheirKind)
{
    auto& single = add ("saturation", kSingleSat);
    auto& multi = add ("saturation", kMultiSat);
    // Both kinds have to be in place before the switches are tried, since faceOf throws on a face
    // of the other class.
    ASSERT_FALSE (single.satMultiband);
    ASSERT_TRUE (multi.satMultiband);

    view->setSatCards (true);
    EXPECT_TRUE (faceOf<SatFaceGraph> (multi).cards);
    EXPECT_FALSE (faceOf<SatDialFaceGraph> (single).tape);

    // The cards go off before the tape goes on. That way the last check can tell whether the
    // tape's setter touched the multiband face.
    view->setSatCards (false);
    view->setSatTape (true);
    EXPECT_TRUE (faceOf<SatDialFaceGraph> (single).tape);
    EXPECT_FALSE (faceOf<SatFaceGraph> (multi).cards);
}

TEST_F (AppChainViewFlags, TheWidthScopeIsKeptAsGivenAndShownWithinItsThreeModes)
{
    auto& a = add ("width");
    auto& b = add ("width");
    auto& comp = add ("comp");

    struct Row { int mode; int shown; };
    // Modes are held within 0 to 2 for the face: 5 and 7 show as 2, -1 shows as 0, and the view
    // still stores the 5, 7 or -1. The last row leaves mode 2 showing, which makes the later call
    // with 1 a real change.
    const Row rows[] = { { 2, 2 }, { 5, 2 }, { -1, 0 }, { 1, 1 }, { 0, 0 }, { 7, 2 } };

    for (const auto& r : rows)
    {
        view->setWidthScope (r.mode);
        EXPECT_EQ (view->widthScope, r.mode);
        EXPECT_EQ (faceOf<WidthGraph> (a).scopeMode, r.shown) << r.mode;
        EXPECT_EQ (faceOf<WidthGraph> (b).scopeMode, r.shown) << r.mode;
        // The temporary box lives until the comparison is done, so reading its face's mode in the
        // same expression is valid.
        EXPECT_EQ (faceOf<WidthGraph> (*fresh ("width")).scopeMode, r.shown) << r.mode << " on a later face";
    }

    EXPECT_FALSE (faceOf<CompGraph> (comp).scopeView);

    // A new mode repaints the width faces; the same mode again does not.
    auto repaints = facekit::countRepaints (*a.face);
    view->setWidthScope (1);
    EXPECT_GT (*repaints, 0);
    *repaints = 0;
    view->setWidthScope (1);
    view->setWidthScope (9);
    view->setWidthScope (2);   // 9 shows as 2 already
    // Starting from 1, the second 1 changes nothing, 9 moves the shown mode from 1 to 2 and
    // repaints once, and 2 is already shown. What counts is the shown mode, not the number the
    // view was given.
    EXPECT_EQ (*repaints, 1);
    // A component keeps its cached image until it is replaced or the component dies, so it is
    // taken off once the counting is over.
    a.face->setCachedComponentImage (nullptr);
}

TEST_F (AppChainViewFlags, TheSpectrogramTakesItsThreeSwitchesNormalisedAndDropsBandRowsOffTheBandsUnderlay)
{
    auto& a = add ("spectrogram");
    auto& b = add ("spectrogram");
    // Four history rows of eight bands make 32 values, with one loudness value per row. The later
    // size check expects the face to hold all 32.
    std::vector<float> bands (8 * 4, -30.0f), lufs (4, -20.0f);

    for (auto* box : { &a, &b })
        faceOf<SpectrogramGraph> (*box).setBandHistory (bands.data(), lufs.data(), 4);

    // An underlay number out of range: the view must hand back 7 unchanged while both faces read
    // it as bands.
    view->setSpectrogramView (1, 7, false);
    EXPECT_EQ (view->spectrogramPicture, 1);
    EXPECT_EQ (view->spectrogramUnder, 7);
    EXPECT_FALSE (view->spectrogramFull);

    for (auto* box : { &a, &b })
    {
        auto& f = faceOf<SpectrogramGraph> (*box);
        EXPECT_EQ (f.picture, SpectrogramGraph::Picture::ridge);
        EXPECT_EQ (f.under, SpectrogramGraph::Under::bands);
        EXPECT_FALSE (f.full);
        EXPECT_EQ (f.bandRows.size(), bands.size()) << "underlay 7 reads as bands and keeps the rows";
    }

    // Moving to the notes underlay must also empty the stored band rows, which the bands underlay
    // had kept.
    view->setSpectrogramView (0, 2, true);

    for (auto* box : { &a, &b })
    {
        auto& f = faceOf<SpectrogramGraph> (*box);
        EXPECT_EQ (f.picture, SpectrogramGraph::Picture::tape);
        EXPECT_EQ (f.under, SpectrogramGraph::Under::notes);
        EXPECT_TRUE (f.full);
        EXPECT_TRUE (f.bandRows.empty());
    }

    // The table of normalisations, on the strip and on a face built afterwards.
    struct Row { int picture, under; bool full; SpectrogramGraph::Picture p; SpectrogramGraph::Under u; };
    // For the picture, 1 means ridge and the other values tried give tape. For the underlay, 0 is
    // off and 2 is notes, while 1 and the out-of-range -3 both give bands.
    const Row rows[] = { { 1, 0, false, SpectrogramGraph::Picture::ridge, SpectrogramGraph::Under::off },
                         { 2, -3, true, SpectrogramGraph::Picture::tape, SpectrogramGraph::Under::bands },
                         { 0, 1, false, SpectrogramGraph::Picture::tape, SpectrogramGraph::Under::bands },
                         { -1, 2, true, SpectrogramGraph::Picture::tape, SpectrogramGraph::Under::notes } };

    for (const auto& r : rows)
    {
        view->setSpectrogramView (r.picture, r.under, r.full);
        // Built after the setter on purpose: box a is changed by the call, this one reads the
        // view's values as it is built, and both must normalise them alike.
        auto later = fresh ("spectrogram");

        for (auto* box : { &a, later.get() })
        {
            auto& f = faceOf<SpectrogramGraph> (*box);
            EXPECT_EQ (f.picture, r.p) << r.picture;
            EXPECT_EQ (f.under, r.u) << r.under;
            EXPECT_EQ (f.full, r.full);
        }
    }

    // A change repaints; the same three values again do not.
    auto repaints = facekit::countRepaints (*a.face);
    // The last table row left tape, notes and full, so this call changes all three values at once.
    view->setSpectrogramView (1, 1, false);
    EXPECT_GT (*repaints, 0);
    *repaints = 0;
    // The number changes from 1 to 5 but both read as bands, so nothing the face shows is
    // different and no repaint may follow.
    view->setSpectrogramView (1, 5, false);
    EXPECT_EQ (*repaints, 0);
    a.face->setCachedComponentImage (nullptr);
}

TEST_F (AppChainViewFlags, OnlyTheIrPrintRepaintsAmongTheBooleanSwitches)
{
    const auto rows = boolRows();

    for (const auto& r : rows)
        add (r.type, r.entry != nullptr ? juce::String (r.entry) : juce::String());

    // A second convolution box, so that the print's repaint is checked on two faces and not just
    // on the first of its type.
    auto& ir2 = add ("return_convolution");
    std::vector<std::shared_ptr<int>> counts;

    // One counter per box in strip order, so counts[i] belongs to deviceBoxes[i]. Adding or
    // removing boxes after this would break the pairing.
    for (auto* box : view->deviceBoxes)
        counts.push_back (facekit::countRepaints (*box->face));

    auto total = [&counts]
    {
        int n = 0;
        for (auto& c : counts)
            n += *c;
        return n;
    };

    for (const auto& r : rows)
    {
        // Cleared for each row so that the counts read below come from this row's setter alone.
        // Each switch starts off, so the call with true is a real change.
        for (auto& c : counts)
            *c = 0;

        (view.get()->*r.setter) (true);

        if (juce::String (r.type) == "return_convolution")
        {
            // Tests both directions at once: the convolution faces must have repainted and the
            // faces of other types must not.
            for (int i = 0; i < view->deviceBoxes.size(); ++i)
                EXPECT_EQ (*counts[(size_t) i] > 0, view->deviceBoxes[i]->type == "return_convolution") << i;

            // The same value again repaints nothing.
            for (auto& c : counts)
                *c = 0;

            view->setIrPrint (true);
            EXPECT_EQ (total(), 0);
        }
        else
        {
            // These setters change the face's flag without asking for a repaint, even though the
            // value has just gone from off to on.
            EXPECT_EQ (total(), 0) << r.name << " repainted a face";
        }
    }

    EXPECT_TRUE (faceOf<IrFaceGraph> (ir2).printView);

    for (auto* box : view->deviceBoxes)
        box->face->setCachedComponentImage (nullptr);
}

TEST_F (AppChainViewFlags, TheWidthScopeAndTheSpectrogramPictureChangeWhatTheStripShows)
{
    host.setChainJson (R"({"entries": [{"type":"width"},{"type":"spectrogram"},{"type":"comp"}]})");
    host.monitor.applyDeviceChain (host.chain, true);
    view->setBounds (0, 0, 1400, 260);
    // The boxes come from a chain here, not from add(), so the view builds them and lays them out
    // itself in place of the fixed 400 by 220.
    view->syncFromChain();
    ASSERT_EQ (view->deviceBoxes.size(), 3);

    // The references it returns are used again after the setters, so they stay valid only while
    // the setters change the faces in place and do not rebuild the boxes.
    auto faceOfType = [this] (const char* type) -> juce::Component&
    {
        for (auto* box : view->deviceBoxes)
            if (box->type == type && box->face != nullptr)
                return *box->face;

        throw std::runtime_error (std::string ("no face of ") + type);
    };

    auto picture = [] (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), false); };
    // Two pictures differ when more than 50 pixels are over 24 apart in colour, so a few slightly
    // different pixels do not count. Pictures of unequal size differ at once, which also keeps the
    // loops inside both images.
    auto differ = [] (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return true;

        int n = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += facekit::colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 24 ? 1 : 0;

        return n > 50;
    };

    auto& width = faceOfType ("width");
    auto& spectrogram = faceOfType ("spectrogram");
    auto& comp = faceOfType ("comp");
    ASSERT_GT (width.getWidth(), 8);
    ASSERT_GT (spectrogram.getWidth(), 8);

    // Taken before any setter runs, as the pictures of the default switches that the later
    // snapshots are compared with.
    const auto polar = picture (width), tape = picture (spectrogram), compBefore = picture (comp);
    view->setWidthScope (2);
    view->setSpectrogramView (1, 1, false);
    view->setCompScope (true);
    EXPECT_TRUE (differ (polar, picture (width))) << "the lissajous scope draws another picture";
    EXPECT_TRUE (differ (tape, picture (spectrogram))) << "the ridge draws another picture";
    // The scope switch is on by now and the picture is still the same, which fits its setter
    // asking for no repaint.
    EXPECT_FALSE (differ (compBefore, picture (comp))) << "the compressor draws one picture";

    EXPECT_TRUE (qtest::x11::saveScreenshotImage (view->createComponentSnapshot (view->getLocalBounds(), true),
                                                  "chain-view-face-flags.png"));
}
