#pragma once
// The drum kit panel opened through the session window on "Keys" turned into a kit held in
// the engine's sampler with a snare at note 38; the window's commands read through its
// command hook, its status line through the status hook, mouse events from the desktop's
// main mouse source.
#include "tests/app/AppNoteEditorWindowFixture.h"
#include "tests/support/AudioGen.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/snapshot/SnapshotPads.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace drum_rack_editor_test
{
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p, now, clicks, false };
    }

    /** A left-button press and release at a point, without moving. */
    inline void click (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        c.mouseDown (mouseAt (c, p, mods.withFlags (juce::ModifierKeys::leftButtonModifier), clicks));
        c.mouseUp (mouseAt (c, p, mods, clicks));
    }

    /** A vertical drag from a point by the given steps (negative: upwards). */
    inline void dragBy (juce::Component& c, juce::Point<float> from, std::initializer_list<float> dys, juce::ModifierKeys mods = {})
    {
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        c.mouseDown (mouseAt (c, from, held));
        auto at = from;
        for (auto dy : dys)
        {
            at = from.translated (0.0f, dy);
            c.mouseDrag (mouseAt (c, at, held));
        }
        c.mouseUp (mouseAt (c, at, mods));
    }

    /** The centre of a well cell (0 GAIN, 1 PAN, 2 TUNE, 3 CHOKE). */
    inline juce::Point<float> cellCentre (const DrumRackView::PadWell& well, int cell)
    {
        const float w = (float) well.getWidth() / 2.0f, h = (float) well.getHeight() / 2.0f;
        return { (float) (cell % 2) * w + w / 2.0f, (float) (cell / 2) * h + h / 2.0f };
    }
}

class AppDrumRackEditorTest : public AppNoteEditorWindowTest
{
protected:
    juce::File snare, hat;
    /** Every command the window ran: its key and its arguments as one-line JSON. */
    std::vector<std::pair<juce::String, juce::String>> sent;
    std::vector<juce::String> statuses;

    void SetUp() override
    {
        AppNoteEditorWindowTest::SetUp();
        snare = home().getChildFile ("snare.wav");
        ASSERT_TRUE (qtest::audio::write (snare, qtest::audio::sine (330.0, 0.5f, 0.3, 48000.0, 2), 48000.0, 24));
        hat = home().getChildFile ("hat.wav");
        ASSERT_TRUE (qtest::audio::write (hat, qtest::audio::noise (0.3f, 0.2, 48000.0, 2), 48000.0, 24));
        ASSERT_TRUE (ok ("track.set_instrument", { { "track", "Keys" }, { "instrument", "drums" }, { "kit", "empty" } }));
        ASSERT_TRUE (ok ("sampler.add_sound", { { "track", "Keys" }, { "note", 38 }, { "path", snare.getFullPathName() } }));
        edit().getUndoManager().clearUndoHistory();

        w->onCommandSeen = [this] (const juce::String& key, const juce::var& a) { sent.push_back ({ key, juce::JSON::toString (a, true) }); };
        w->statusShownForTest = [this] (const juce::String& text) { statuses.push_back (text); };
    }

    static juce::var args (std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        auto* o = new juce::DynamicObject();
        for (auto& [k, v] : pairs)
            o->setProperty (k, v);
        return juce::var (o);
    }

    bool ok (const char* key, std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        const auto reply = w->invokeCommand (dawcmd::idForKey (key), args (pairs));
        EXPECT_TRUE ((bool) reply["ok"]) << key << ": " << reply["error"].toString();
        return (bool) reply["ok"];
    }

    /** The panel opened through the window for "Keys", its kit read. */
    DrumRackView& open (int width = 1200, int height = 420)
    {
        w->openDrumRack (*keys);
        auto& v = *w->drumRackEditor;
        v.setSize (width, height);
        v.refreshNow();
        sent.clear();
        return v;
    }

    /** The centre of the pad playing the note at the panel's bank (it must be visible). */
    static juce::Point<float> padCentre (const DrumRackView& v, int note)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (v.noteOf (r, c) == note)
                    return v.padBounds (r, c).getCentre().toFloat();
        ADD_FAILURE() << "note " << note << " is not shown";
        return {};
    }

    /** The pad at the note as the kit reports it: gain, pan, tune, choke. */
    std::array<double, 4> padValues (int note)
    {
        for (auto& row : dawsession::drumPads (*keys))
            if ((int) row["note"] == note)
                return { (double) row["gain_db"], (double) row["pan"], (double) row["tune"], (double) row["choke"] };
        ADD_FAILURE() << "no pad at " << note;
        return {};
    }

    static juce::StringArray keysOf (const juce::String& json)
    {
        juce::StringArray out;
        const auto parsed = juce::JSON::parse (json);
        if (auto* o = parsed.getDynamicObject())
            for (auto& p : o->getProperties())
                out.add (p.name.toString());
        return out;
    }

    /** The commands sent so far of one key. */
    std::vector<juce::String> sentOf (const juce::String& key) const
    {
        std::vector<juce::String> out;
        for (auto& [k, a] : sent)
            if (k == key)
                out.push_back (a);
        return out;
    }

    juce::UndoManager& undo()   { return edit().getUndoManager(); }
};
