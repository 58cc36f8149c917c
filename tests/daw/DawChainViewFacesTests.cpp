// Each device box gets the face of its type, and every face callback writes its parameter
// through the view's edit path and moves the box's knob: the compressor's styles and halves,
// the limiter's style presets, the clipper's ceiling, the spectrogram's freeze, the knob deck's
// bipolar marks, tooltips and value texts, the zoom click and the face-view flags.
#include "daw/devices/ChainParams.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/faces/ClipFaceGraph.h"
#include "daw/devices/faces/CompGraph.h"
#include "daw/devices/faces/LimiterGraph.h"
#include "daw/devices/faces/MbFaceGraph.h"
#include "daw/devices/faces/SpectrogramGraph.h"
#include "daw/devices/faces/WidthGraph.h"
#include "tests/support/ChainViewRecordingHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace chainview_faces_test
{
    using chainview_test::RecordingHost;

    /** A knob face with slots of its own, for the deck's wiring. */
    class DeckFace : public juce::Component, public devicegraphs::KnobFace
    {
    public:
        // Empty, yet the gain test below still finds gain_db in deckKeys, so a knob reaches the
        // deck without being named in this list.
        juce::Array<devicegraphs::FaceSlot> faceSlots() const override     { return {}; }
    };

    // Fixture for boxes built one at a time, outside the view's own strip. A test makes a box,
    // calls a callback of its face as the mouse would, then compares the knob with the entry in
    // the host's chain. Boxes are locals of the test body and hold a reference to the view, so
    // they are gone before TearDown destroys it.
    class DawChainViewFaces : public ::testing::Test
    {
    protected:
        RecordingHost host;
        // Built on a reference to host, so it is declared after it and goes first.
        std::unique_ptr<DeviceChainView> view;

        void SetUp() override
        {
            view = std::make_unique<DeviceChainView> (host);
            // The chain being shown. A test that wants the master sets this before it calls
            // make().
            view->nodeId = "Vox";
            view->setSize (1400, 260);
        }

        void TearDown() override { view.reset(); }

        // Replaces the host's chain with occurrence + 1 copies of one entry and builds the box for
        // the last copy. With occurrence 1 the chain is [e, e] and the box gets entries[1]; as all
        // entries share a type, the occurrence and the position in the chain are the same number.
        // An earlier box of the same test stays alive, but stored() then reads the new chain.
        std::unique_ptr<DeviceChainView::DeviceBox> make (const juce::String& type, const juce::String& entryJson, int occurrence = 0)
        {
            juce::String entries;

            for (int i = 0; i <= occurrence; ++i)
                entries << (i > 0 ? "," : "") << entryJson;

            host.setChainJson (R"({"entries": [)" + entries + "]}");
            // The monitor gets the chain before the box is constructed, so both start from the
            // same entries.
            host.monitor.applyDeviceChain (host.chain, true);
            return std::make_unique<DeviceChainView::DeviceBox> (*view, type, occurrence, host.chain["entries"][occurrence], occurrence);
        }

        // Looks a knob up by its plain parameter key, which relies on baseKeys and knobs running
        // in parallel. The key stays plain even where the edit goes elsewhere: on a mid compressor
        // "threshold_db" finds the knob whose value is stored as mid_threshold_db. A key without a
        // knob gives null.
        static juce::Slider* knob (DeviceChainView::DeviceBox& b, const juce::String& key)
        {
            const int j = b.baseKeys.indexOf (key);
            return j >= 0 ? b.knobs[j] : nullptr;
        }

        // Casts the box's face to the type the test expects and reports a mismatch with the box's
        // type. The reference is good for as long as the box keeps that face.
        template <typename Face>
        static Face& faceOf (DeviceChainView::DeviceBox& b)
        {
            auto* f = dynamic_cast<Face*> (b.face.get());
            EXPECT_NE (f, nullptr) << b.type;
            return *f;
        }

        // Reads the chain and not the knob, so a test can tell a written value from a knob that
        // merely moved. The fallback of -999 matches no number expected here, so a missing key
        // cannot pass for a stored one.
        double stored (const juce::String& key, int index = 0) const   { return readParam (host.entry (index), key, -999.0); }
    };
}

using namespace chainview_faces_test;

TEST_F (DawChainViewFaces, EveryTypeGetsItsFaceAndTheZoomClickWhereItHasOne)
{
    // The three flags are independent: match_eq has a face without a knob deck, the spectrogram
    // can be zoomed without one, and the limiter has a deck but no zoom. The gain row covers a
    // type with no face at all.
    struct Row { const char* type; bool face; bool knobFace; bool zoomable; };
    const Row rows[] = { { "comp", true, true, true },       { "limiter", true, true, false },   { "mb_comp", true, true, true },
                         { "saturation", true, true, true }, { "tilt", true, true, true },       { "gate", true, true, true },
                         { "chorus", true, true, true },     { "duck", true, true, true },       { "utility", true, true, false },
                         { "match_eq", true, false, false }, { "deess", true, true, true },      { "clip", true, true, true },
                         { "transient", true, true, false }, { "width", true, true, true },      { "spectrogram", true, false, true },
                         { "ott", true, true, true },        { "overdrive", true, true, true },  { "flanger", true, true, false },
                         { "auto_filter", true, true, true }, { "return_delay", true, true, true }, { "return_reverb", true, true, true },
                         { "return_convolution", true, true, false }, { "gain", false, false, false } };

    // Collects a "type#occurrence" entry for a zoom request and is not cleared between rows.
    juce::StringArray opened;
    view->onOpenZoom = [&opened] (const juce::String& type, int occurrence) { opened.add (type + "#" + juce::String (occurrence)); };

    for (const auto& r : rows)
    {
        // Occurrence 1, the second of two equal entries, so the "#1" expected below shows that the
        // box passes on its own occurrence and not a default of 0.
        auto box = make (r.type, juce::String (R"({"type":")") + r.type + "\"}", 1);
        EXPECT_EQ (box->face != nullptr, r.face) << r.type;
        // A dynamic_cast of a null pointer gives null, so the gain row needs no special case here
        // or in the next cast.
        EXPECT_EQ (dynamic_cast<devicegraphs::KnobFace*> (box->face.get()) != nullptr, r.knobFace) << r.type;
        auto* zoomable = dynamic_cast<devicegraphs::MiniZoomable*> (box->face.get());
        EXPECT_EQ (zoomable != nullptr, r.zoomable) << r.type;

        if (zoomable != nullptr)
        {
            // Stops the test if the box left the callback unset, because the next line calls it.
            ASSERT_NE (zoomable->onZoom, nullptr) << r.type;
            zoomable->onZoom();
            // Takes the text after the last space, which is the newest request: "comp#1 mb_comp#1"
            // gives "mb_comp#1". In the first row there is no space and the whole string comes
            // back.
            EXPECT_EQ (opened.joinIntoString (" ").fromLastOccurrenceOf (" ", false, false), juce::String (r.type) + "#1");
        }
    }

    // In the zoom view the face is the hero and a click on it does not ask for the zoom again.
    view->expandedType = "comp";
    // expandedType is set before this call because the box wires its face while it is constructed;
    // hero and onZoom are already decided when make() returns.
    auto zoomed = make ("comp", R"({"type":"comp"})");
    EXPECT_TRUE (faceOf<devicegraphs::CompGraph> (*zoomed).hero);
    EXPECT_EQ (faceOf<devicegraphs::CompGraph> (*zoomed).onZoom, nullptr);
}

// Style 4 takes ratio and knee out of the user's hands: knobs disabled, AUTO in the deck, drags
// ignored. Picking style 1 on the same box has to undo all of that without a new box or face.
TEST_F (DawChainViewFaces, TheVocalStyleFixesRatioAndKneeUntilTheStyleChanges)
{
    view->nodeId = "master";
    // The entry does hold a ratio of 3 and a knee of 6, so the AUTO texts below come from the
    // style and not from missing values.
    auto comp = make ("comp", R"({"type":"comp","style":4,"ratio":3,"knee_db":6})");
    auto& face = faceOf<devicegraphs::CompGraph> (*comp);
    EXPECT_EQ (face.character, 4);
    EXPECT_FALSE (knob (*comp, "ratio")->isEnabled());
    EXPECT_FALSE (knob (*comp, "knee_db")->isEnabled());
    EXPECT_EQ (face.deckValueText ("ratio"), "AUTO");
    EXPECT_EQ (face.deckValueText ("knee_db"), "AUTO");
    // A parameter the style leaves free shows the slider's own text, so deck and knob agree on
    // format and rounding.
    EXPECT_EQ (face.deckValueText ("threshold_db"), knob (*comp, "threshold_db")->getTextFromValue (knob (*comp, "threshold_db")->getValue()));

    // The same form of call, with true as its second argument, does store a value for the
    // threshold and the clipper below. The count of 0 is therefore due to the style.
    face.onRatio (8.0, true);
    EXPECT_EQ (host.count ("commit"), 0) << "a ratio drag writes nothing while the style fixes it";

    face.onCharacter (1);
    EXPECT_EQ (stored ("style"), 1.0);
    // The box keeps its own copy of the style, which has to change along with the chain.
    EXPECT_EQ (comp->compStyle, 1);

    // Comparing knob with chain leaves the style's preset numbers open. The entry began without
    // attack_ms and release_ms, and stored() falls back to -999, so a match also shows that the
    // style change wrote those two keys.
    for (const auto* key : { "ratio", "attack_ms", "release_ms", "knee_db" })
    {
        EXPECT_EQ (knob (*comp, key)->getValue(), stored (key)) << key << " reloaded from the chain";
        EXPECT_TRUE (knob (*comp, key)->isEnabled()) << key;
    }

    // Asked of the face made under style 4, so the text follows the current style and was not
    // fixed when the face was wired.
    EXPECT_NE (face.deckValueText ("ratio"), "AUTO");
}

// Four routes from a face callback to a knob: a choice that sets several parameters, a value
// converted to another unit, a choice shown on a button, and a key redirected to one half of the
// compressor. For the knob routes both ends are checked, the chain entry and the knob.
TEST_F (DawChainViewFaces, FaceWritesMoveTheirKnobs)
{
    // The limiter's style presets, a style past the table clamped by the edit path.
    struct Style { int picked; double stored, release, lookahead; };
    // Pick 7 is stored as 2 and brings the release of 100 and lookahead of 1.0 that row 2 has, so
    // the presets go by the clamped style and not by the picked number.
    const Style styles[] = { { 2, 2.0, 100.0, 1.0 }, { 7, 2.0, 100.0, 1.0 }, { 0, 0.0, 500.0, 1.5 }, { 1, 1.0, 250.0, 2.0 } };

    for (const auto& s : styles)
    {
        // A new box for each row, so a preset left by the row before cannot satisfy this one.
        auto limiter = make ("limiter", R"({"type":"limiter"})");
        faceOf<devicegraphs::LimiterGraph> (*limiter).onStyle (s.picked);
        EXPECT_EQ (stored ("style"), s.stored) << s.picked;
        EXPECT_EQ (knob (*limiter, "release_ms")->getValue(), s.release) << s.picked;
        EXPECT_EQ (knob (*limiter, "lookahead_ms")->getValue(), s.lookahead) << s.picked;
        EXPECT_EQ (stored ("release_ms"), s.release) << "the knob shows what the chain holds";
    }

    // The clipper's ceiling in dB is its clip percentage.
    struct Ceiling { double db, pct; };
    // The percentage is 100 * 10^(dB / 20). -6 dB gives 100 * 10^-0.3, about 50.12, and -20 dB
    // gives 100 * 0.1 = 10. +3 dB would come to about 141, so it ends at 100.
    const Ceiling ceilings[] = { { -6.0, 100.0 * std::pow (10.0, -0.3) }, { 0.0, 100.0 }, { 3.0, 100.0 }, { -20.0, 10.0 } };

    for (const auto& c : ceilings)
    {
        auto clip = make ("clip", R"({"type":"clip"})");
        faceOf<devicegraphs::ClipFaceGraph> (*clip).onClip (c.db, true);
        EXPECT_NEAR (stored ("clip_pct"), c.pct, 1.0e-3) << c.db;
        // The tolerance is ten times that of the chain value, which leaves the knob room to round
        // the number it shows.
        EXPECT_NEAR (knob (*clip, "clip_pct")->getValue(), c.pct, 0.01) << c.db;
    }

    auto clip = make ("clip", R"({"type":"clip"})");
    faceOf<devicegraphs::ClipFaceGraph> (*clip).onOversample (2);
    EXPECT_EQ (stored ("oversample"), 2.0);
    // The bytes are UTF-8 for the multiplication sign, so the string goes through fromUTF8; a
    // plain char literal given to juce::String is meant to be ASCII.
    EXPECT_EQ (clip->osButton.getButtonText(), juce::String::fromUTF8 ("2\xc3\x97"));
    // A check on the table's own arithmetic, with no view code involved: 10^-0.3 is 0.5012, and
    // 50.12 lies within 0.02 of 50.1.
    EXPECT_NEAR (100.0 * std::pow (10.0, -0.3), 50.1, 0.02);

    // A mid compressor's threshold goes to its half and moves the threshold knob.
    auto mid = make ("comp", R"({"type":"comp","channel":"mid","threshold_db":-18,"mid":{"threshold_db":-20},"side":{}})");
    // The entry holds a plain threshold of -18 and a mid one of -20. With the channel on mid the
    // edit replaces the mid value and must leave the plain one alone, while the knob, which is
    // keyed by the plain name, shows the new number.
    faceOf<devicegraphs::CompGraph> (*mid).onThreshold (-31.0, true);
    EXPECT_EQ (stored ("mid_threshold_db"), -31.0);
    EXPECT_EQ (stored ("threshold_db"), -18.0) << "the plain key stays";
    EXPECT_EQ (knob (*mid, "threshold_db")->getValue(), -31.0);
    EXPECT_EQ (host.count ("post"), 1) << "one committed edit, one report";
}

// The picture and the box's reading position have to be reset together. Freezing keeps both, since
// the held picture is what the user wants to look at; unfreezing and either change of enhance drop
// both.
TEST_F (DawChainViewFaces, TheSpectrogramClearsOnUnfreezeAndOnEnhance)
{
    auto box = make ("spectrogram", R"({"type":"spectrogram"})");
    auto& face = faceOf<devicegraphs::SpectrogramGraph> (*box);
    // One column with a byte for each bin, sized from the face so that appendColumns has a full
    // column to read.
    std::vector<juce::uint8> column ((size_t) face.bins, 200);

    struct Step { const char* what; std::function<void()> act; bool cleared; };
    // The lambdas hold the face by reference and run while the box is still alive. Enhance is
    // tried both off and on, as a change either way must clear.
    const Step steps[] = { { "freeze", [&face] { face.onFreeze (true); }, false },
                           { "unfreeze", [&face] { face.onFreeze (false); }, true },
                           { "enhanced off", [&face] { face.onEnhanced (false); }, true },
                           { "enhanced on", [&face] { face.onEnhanced (true); }, true } };

    for (const auto& s : steps)
    {
        // An earlier step may have left the face frozen, so this is reset before a column is
        // added.
        face.frozen = false;
        face.appendColumns (column.data(), 1, nullptr, nullptr);
        // Without a column in place, an empty face would look like a cleared one and the check
        // below would prove nothing.
        ASSERT_GT (face.validColumns(), 0);
        // An arbitrary position other than 0, so that a reset to 0 can be seen.
        box->spectrogramCursor = 17;
        s.act();
        EXPECT_EQ (face.validColumns() == 0, s.cleared) << s.what;
        EXPECT_EQ (box->spectrogramCursor, s.cleared ? 0 : 17) << s.what;
    }
}

TEST_F (DawChainViewFaces, TheKnobDeckMarksTipsAndCaptions)
{
    // The mark belongs to the parameter and not to the device: chorus has one knob with it and one
    // without.
    struct Bipolar { const char* type; const char* key; bool bipolar; };
    const Bipolar rows[] = { { "chorus", "output_db", true }, { "chorus", "mix", false }, { "utility", "width", true },
                             { "width", "stereoize_ms", false }, { "utility", "gain_db", true } };

    for (const auto& r : rows)
    {
        auto box = make (r.type, juce::String (R"({"type":")") + r.type + "\"}");
        auto* k = knob (*box, r.key);
        ASSERT_NE (k, nullptr) << r.key;
        // A knob with no such property counts as not bipolar, so the unmarked rows pass whether
        // the mark is false or absent.
        EXPECT_EQ ((bool) k->getProperties().getWithDefault ("bipolar", false), r.bipolar) << r.type << " " << r.key;
    }

    // A plain gain knob (-60 to 6) under a deck of a test face: its tooltip and caption.
    auto gain = make ("gain", R"({"type":"gain"})");
    ASSERT_EQ (gain->face, nullptr);
    // Gain has no face of its own, so the box takes ownership of this bare one. The face has to be
    // in place before wireKnobDeck, which fills the deck fields of the box's current face.
    gain->setFace (std::make_unique<DeckFace>());
    gain->wireKnobDeck();
    auto& deck = *dynamic_cast<DeckFace*> (gain->face.get());
    // The tooltip is built from the name on the first line, the range with an ellipsis between its
    // ends, and a hint on use. The escaped bytes are UTF-8 for the ellipsis and the middle dot.
    EXPECT_EQ (gain->knobs[0]->getTooltip(),
               "GAIN\n-60.0" + juce::String::fromUTF8 (" \xe2\x80\xa6 ") + "6.0"
                   + juce::String::fromUTF8 (" \xc2\xb7 drag to change, double-click to type a value."));
    EXPECT_EQ (deck.deckKeys.joinIntoString (","), "gain_db");
    // The caption carries the unit as well as the name: gain_db becomes GAIN, a middle dot and DB.
    EXPECT_EQ (deck.deckCaptions[0], juce::String::fromUTF8 ("GAIN \xc2\xb7 DB"));
    EXPECT_TRUE (deck.deckOn);
    // The range of -60 to 6 is far from symmetrical, and the knob is marked bipolar all the same.
    EXPECT_TRUE ((bool) gain->knobs[0]->getProperties()["bipolar"]);
    // The caption in the deck takes the place of the label, which would otherwise show the name
    // twice.
    EXPECT_FALSE (gain->knobLabels[0]->isVisible());

    gain->knobs[0]->setTooltip ("mine");
    // Wiring a second time must be harmless to what was set by hand in between.
    gain->wireKnobDeck();
    EXPECT_EQ (gain->knobs[0]->getTooltip(), "mine") << "a knob with a tooltip keeps it";

    // The parameters a face shows itself stay out of the deck.
    auto tilt = make ("tilt", R"({"type":"tilt"})");
    auto* tiltDeck = dynamic_cast<devicegraphs::KnobFace*> (tilt->face.get());
    EXPECT_FALSE (tiltDeck->deckKeys.contains ("tilt_db"));
    EXPECT_FALSE (tiltDeck->deckKeys.contains ("pivot_hz"));
    // The knob still exists and is found by its key; it is hidden because the face shows that
    // value.
    EXPECT_FALSE (knob (*tilt, "tilt_db")->isVisible());
}

// These flags belong to the view and not to a box or the chain, so they outlast the box that set
// them. A face callback stores the new value in the view and then tells the listener, if there is
// one.
TEST_F (DawChainViewFaces, AFaceFlagIsStoredInTheViewAndTold)
{
    juce::StringArray told;
    view->onCompScope = [&told] (bool on) { told.add ("comp " + juce::String ((int) on)); };
    view->onClipScope = [&told] (bool on) { told.add ("clip " + juce::String ((int) on)); };
    view->onMbTapes = [&told] (bool on) { told.add ("mb " + juce::String ((int) on)); };
    // The width face reports a mode number where the other three report on or off.
    view->onWidthScope = [&told] (int mode) { told.add ("width " + juce::String (mode)); };

    // Kept to the end of the test, because its callback is used once more after the other boxes
    // have been made.
    auto comp = make ("comp", R"({"type":"comp"})");
    faceOf<devicegraphs::CompGraph> (*comp).onScopeView (true);
    EXPECT_TRUE (view->compScope);
    auto clip = make ("clip", R"({"type":"clip"})");
    faceOf<devicegraphs::ClipFaceGraph> (*clip).onScopeView (true);
    EXPECT_TRUE (view->clipScope);
    auto mb = make ("mb_comp", R"({"type":"mb_comp"})");
    faceOf<devicegraphs::MbFaceGraph> (*mb).onTapes (true);
    EXPECT_TRUE (view->mbTapes);
    auto width = make ("width", R"({"type":"width"})");
    faceOf<devicegraphs::WidthGraph> (*width).onScopeMode (2);
    EXPECT_EQ (view->widthScope, 2);
    // The full text also shows that each listener was told once, and in the order of the calls.
    EXPECT_EQ (told.joinIntoString (", "), "comp 1, clip 1, mb 1, width 2");

    // The next face of the type starts from the view's flag; an unset callback still stores.
    EXPECT_TRUE (faceOf<devicegraphs::CompGraph> (*make ("comp", R"({"type":"comp"})")).scopeView);
    // The box is a temporary that lives to the end of this statement, long enough for its face to
    // be read.
    EXPECT_EQ (faceOf<devicegraphs::WidthGraph> (*make ("width", R"({"type":"width"})")).scopeMode, 2);
    view->onCompScope = nullptr;
    faceOf<devicegraphs::CompGraph> (*comp).onScopeView (false);
    EXPECT_FALSE (view->compScope);
    // Building the boxes and changing the flags must leave no call on the recording host.
    EXPECT_TRUE (host.calls.empty()) << "view flags are no edits";
}

//==============================================================================
// What a box shows for its fold, the zoom console's geometry and the glass keys

TEST_F (DawChainViewFaces, AFoldedBoxShowsOnlyItsHeader)
{
    auto visible = [] (juce::Component& c) { return c.isVisible(); };

    // Types picked so that the keys listed below, such as oversampling, delta, side-chain and
    // mid/side, would show if the fold missed them.
    for (const auto* type : { "comp", "clip", "width", "deess", "duck" })
    {
        auto box = make (type, juce::String (R"({"type":")") + type + "\"}");
        // Sets the flag on the box directly and applies it, without the view's list of folds.
        // Folding by name is a separate path.
        box->folded = true;
        box->syncFoldVisibility();
        EXPECT_TRUE (box->powerButton.isVisible()) << type;
        EXPECT_FALSE (box->removeButton.isVisible()) << type;
        EXPECT_FALSE (box->face->isVisible()) << type;

        // The casts give the list one element type. keyCombo and scAutoButton are held by pointer
        // and may be null, hence the check in the loop.
        for (auto* c : { (juce::Component*) &box->osButton, (juce::Component*) &box->deltaButton, (juce::Component*) &box->scButton,
                         (juce::Component*) &box->midButton, (juce::Component*) &box->sideButton, (juce::Component*) &box->smokedStrip,
                         (juce::Component*) &box->console, (juce::Component*) box->keyCombo.get(), (juce::Component*) box->scAutoButton.get() })
            if (c != nullptr)
                EXPECT_FALSE (visible (*c)) << type;

        for (auto* k : box->knobs)       EXPECT_FALSE (k->isVisible()) << type;
        for (auto* l : box->knobLabels)  EXPECT_FALSE (l->isVisible()) << type;
        for (auto* t : box->toggles)     EXPECT_FALSE (t->isVisible()) << type;
    }

    // Unfolded, each type shows its own keys only.
    struct Keys { const char* type; bool os, delta, sc, mid; };
    // One row for each group of keys, and comp as the row where none of them may show. Mid and
    // side share a column because they appear as a pair.
    const Keys keys[] = { { "clip", true, true, false, false }, { "deess", false, false, true, false },
                          { "width", false, false, false, true }, { "comp", false, false, false, false } };

    for (const auto& k : keys)
    {
        auto box = make (k.type, juce::String (R"({"type":")") + k.type + "\"}");
        box->folded = false;
        box->syncFoldVisibility();
        EXPECT_EQ (box->osButton.isVisible(), k.os) << k.type;
        EXPECT_EQ (box->deltaButton.isVisible(), k.delta) << k.type;
        EXPECT_EQ (box->scButton.isVisible(), k.sc) << k.type;
        EXPECT_EQ (box->midButton.isVisible(), k.mid) << k.type;
        EXPECT_EQ (box->sideButton.isVisible(), k.mid) << k.type;
        EXPECT_TRUE (box->face->isVisible()) << k.type;
    }

    // The match EQ shows no controls until hovered; a knob face shows the knobs it does not
    // show itself, no labels and no smoked strip.
    auto match = make ("match_eq", R"({"type":"match_eq"})");
    match->syncFoldVisibility();

    for (auto* k : match->knobs)       EXPECT_FALSE (k->isVisible());
    for (auto* l : match->knobLabels)  EXPECT_FALSE (l->isVisible());
    for (auto* t : match->toggles)     EXPECT_FALSE (t->isVisible());

    auto tilt = make ("tilt", R"({"type":"tilt"})");
    tilt->syncFoldVisibility();
    // The face takes over tilt_db and pivot_hz, so with more than two knobs the loop also meets
    // one outside that pair.
    ASSERT_GT (tilt->knobs.size(), 2);

    for (int j = 0; j < tilt->knobs.size(); ++j)
        EXPECT_EQ (tilt->knobs[j]->isVisible(), ! DeviceChainView::DeviceBox::faceHidden ("tilt", tilt->baseKeys[j])) << tilt->baseKeys[j];

    for (auto* l : tilt->knobLabels)
        EXPECT_FALSE (l->isVisible());

    EXPECT_FALSE (tilt->smokedStrip.isVisible());
}

// Checks the layout by numbers on plain components, without a view or a device box. The columns
// should sit in the middle of the panel even though the extras take up room on their right.
TEST_F (DawChainViewFaces, TheZoomConsoleCentresItsColumns)
{
    // The parts layoutFocusConsole is given, owned here. The parent comes first so that it is
    // destroyed after the children added to it.
    struct Rig
    {
        juce::Component parent;
        DeviceChainView::ConsolePanel panel;
        juce::OwnedArray<juce::Slider> sliders;
        juce::OwnedArray<juce::Label> labels;
        juce::ComboBox combo;
        juce::TextButton toggle;

        explicit Rig (int n)
        {
            // addChildComponent leaves the panel invisible, so the later isVisible check shows
            // that the layout turned it on.
            parent.addChildComponent (panel);

            for (int i = 0; i < n; ++i)
            {
                parent.addAndMakeVisible (sliders.add (new juce::Slider()));
                sliders.getLast()->setRange (-24.0, 6.0);
                parent.addAndMakeVisible (labels.add (new juce::Label ({}, "Gain " + juce::String (i))));
            }
        }

        // Hands over raw pointers while the rig keeps ownership. The key is gain_db throughout and
        // the label differs, so a caption such as "GAIN 2" plus its unit draws on both.
        void lay (juce::Rectangle<int> area, const std::vector<DeviceChainView::ConsoleExtra>& extras)
        {
            juce::Array<juce::Slider*> s;
            juce::Array<juce::Label*> l;
            juce::StringArray names;

            for (int i = 0; i < sliders.size(); ++i)
            {
                s.add (sliders[i]);
                l.add (labels[i]);
                names.add ("gain_db");
            }

            DeviceChainView::layoutFocusConsole (panel, area, s, l, names, extras);
        }
    };

    Rig four (4);
    four.sliders[1]->setTooltip ("mine");
    // The extras need 8 + 96 + 8 + 46 = 158. The fixed 206 is that plus 38 on the left and 10 on
    // the right. The right side is then 168 against 38 on the left, and the margin of 130 makes up
    // the difference: the columns' centre, 168 + 116 = 284, is half of the panel's 568.
    four.lay ({ 0, 0, 600, 200 }, { { &four.combo, 96 }, { &four.toggle, 46 } });
    // s 158, fixed 206, space 576, column 58, row 438, margin 130.
    EXPECT_EQ (four.panel.getBounds(), juce::Rectangle<int> (300 - 284, 56, 568, 88));
    EXPECT_TRUE (four.panel.isVisible());
    // An even share of the room, (576 - 206) / 4, would be 92, so the column width does not grow
    // to fill the space.
    EXPECT_EQ (four.panel.columnWidth, 58);
    EXPECT_EQ (four.panel.firstColumnX, 168);
    EXPECT_EQ (four.panel.rowWidth, 4 * 58);
    EXPECT_EQ (four.panel.powerArea, juce::Rectangle<int> (10, 18, 20, 20));
    // Down the panel, the slider covers 6 to 50, the value row starts at 52 and the caption covers
    // 71 to 81, all inside the height of 88.
    EXPECT_EQ (four.panel.valueRowY, 52);

    for (int j = 0; j < 4; ++j)
    {
        // Sliders are children of the parent, so the panel's origin of (16, 56) is added. The
        // caption areas below are relative to the panel.
        EXPECT_EQ (four.sliders[j]->getBounds(), juce::Rectangle<int> (16 + 168 + 58 * j, 56 + 6, 58, 44)) << j;
        EXPECT_EQ (four.panel.caps[(size_t) j].area, juce::Rectangle<int> (168 + 58 * j, 71, 58, 10)) << j;
        EXPECT_EQ (four.panel.caps[(size_t) j].text, juce::String::fromUTF8 ("GAIN ") + juce::String (j) + juce::String::fromUTF8 (" \xc2\xb7 DB"));
        EXPECT_FALSE (four.labels[j]->isVisible());
    }

    // The extras follow the last column with gaps of 8. Their y is the panel's 56 plus 18, level
    // with the power area.
    EXPECT_EQ (four.combo.getBounds(), juce::Rectangle<int> (16 + 168 + 232 + 8, 74, 96, 20));
    EXPECT_EQ (four.toggle.getBounds(), juce::Rectangle<int> (16 + 168 + 232 + 8 + 104, 74, 46, 20));
    EXPECT_EQ (four.sliders[1]->getTooltip(), "mine") << "a slider with a tooltip keeps it";
    EXPECT_EQ (four.sliders[0]->getTooltip(), DeviceChainView::knobTooltip ("Gain 0", *four.sliders[0]));
    EXPECT_TRUE (four.sliders[0]->getTooltip().startsWith ("Gain 0\n-24.0"));

    // Many sliders in a narrow area: columns of at least 30, plain upper-cased captions.
    Rig many (20);
    // With no extras, 400 - 24 - 48 leaves 328, about 16 for each of 20 sliders. The minimum of 30
    // wins, although 600 of columns is wider than the area.
    many.lay ({ 0, 0, 400, 80 }, {});
    EXPECT_EQ (many.panel.columnWidth, 30);
    // Centring a height of 88 in 80 would give -4, which is held at 0.
    EXPECT_EQ (many.panel.getY(), 0) << "never above the area";
    // The left side already needs 38 and the right side less, so no margin is added.
    EXPECT_EQ (many.panel.firstColumnX, 38);
    // The key is still gain_db, but a column this narrow drops the unit.
    EXPECT_EQ (many.panel.caps[3].text, "GAIN 3");
    EXPECT_EQ (many.sliders[19]->getWidth(), 30);
}

TEST_F (DawChainViewFaces, GlassKeysLeaveMarkedButtonsAlone)
{
    juce::Component box;
    juce::TextButton plain, noBorder, well;
    juce::ToggleButton toggle;
    noBorder.getProperties().set ("noBorder", true);
    well.getProperties().set ("well", true);

    for (auto* c : { (juce::Component*) &plain, (juce::Component*) &noBorder, (juce::Component*) &well, (juce::Component*) &toggle })
        box.addAndMakeVisible (c);

    DeviceChainView::glassKeysOn (box);
    EXPECT_TRUE ((bool) plain.getProperties()["glass"]);
    // Checks that the property is absent, not merely false: a marked button is left untouched.
    EXPECT_FALSE (noBorder.getProperties().contains ("glass"));
    EXPECT_FALSE (well.getProperties().contains ("glass"));
    EXPECT_FALSE (toggle.getProperties().contains ("glass")) << "only text buttons";

    auto clip = make ("clip", R"({"type":"clip"})");
    // A change of size makes JUCE call resized(), which is how the box's layout comes to run
    // without a window.
    clip->setBounds (0, 0, 460, 220);
    EXPECT_TRUE ((bool) clip->osButton.getProperties()["glass"]) << "the box's layout gives its keys the look";
}
