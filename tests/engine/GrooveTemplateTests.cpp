/*
 * Checks how a groove template stores per-cell lateness, survives a trip through XML and bends
 * beat times, and how a manager holds a list of templates by index and name. The helper builds a
 * template from a list of cells for the round-trip, timing and manager tests; the others start
 * from parsed XML or a default template. Each test makes its own objects, so no state passes
 * between them and they can run in any order.
 */
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/EngineConstants.h"

#include <gtest/gtest.h>

namespace te = tracktion::engine;
using te::BeatPosition;

namespace groove_template_tests
{
    // Cells are written at strength 1, so each value given is the stored lateness, provided it
    // lies within -1 to 1.
    inline te::GrooveTemplate make (const juce::String& name, int perBeat, std::initializer_list<float> cells)
    {
        te::GrooveTemplate t;
        t.setName (name);
        t.setNotesPerBeat (perBeat);
        // The count has to be set before the loop, because writing to a cell past the current
        // count does nothing.
        t.setNumberOfNotes ((int) cells.size());
        int i = 0;
        for (auto c : cells)
            t.setLatenessProportion (i++, c, 1.0f);
        return t;
    }
}

using groove_template_tests::make;

TEST (EngineGrooveTemplate, XmlRoundTripAndFormat)
{
    auto t = make ("Swing 16", 4, { 0.0f, 0.25f, -0.5f, 0.125f, 0.0f, 0.0f });
    t.setParameterized (true);

    auto xml = t.createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("GROOVETEMPLATE"));
    EXPECT_EQ (xml->getStringAttribute ("name"), "Swing 16");
    EXPECT_EQ (xml->getIntAttribute ("numberOfNotes"), 6);
    EXPECT_EQ (xml->getIntAttribute ("notesPerBeat"), 4);
    EXPECT_TRUE (xml->getBoolAttribute ("parameterized"));
    // Elements are matched to cells by position, so the zero in cell 0 still gets one: cells 0 to
    // 3 make four. The two dropped cells come back through numberOfNotes.
    EXPECT_EQ (xml->getNumChildElements(), 4);   // the trailing zero cells are left out

    // Through text, as the .trkgroove file holds it.
    auto reread = juce::parseXML (xml->toString());
    te::GrooveTemplate back (reread.get());
    // Equality holds because every lateness here is exact at three decimals; a finer value would
    // come back rounded.
    EXPECT_TRUE (back == t);
    EXPECT_EQ (back.getLatenessProportion (2, 1.0f), -0.5f);

    // Deltas are written to three decimals.
    auto fine = make ("f", 2, { 0.12345f, 0.0f });
    EXPECT_EQ (fine.createXml()->getChildByName ("SHIFT")->getStringAttribute ("delta"), "0.123");
}

TEST (EngineGrooveTemplate, MissingAttributesReadAsTheDefaults)
{
    // The middle SHIFT has no delta, yet it takes up cell 1, so the 7 lands in cell 2.
    auto xml = juce::parseXML ("<GROOVETEMPLATE><SHIFT delta=\"0.5\"/><SHIFT/><SHIFT delta=\"7\"/></GROOVETEMPLATE>");
    te::GrooveTemplate t (xml.get());

    EXPECT_EQ (t.getName(), "Unnamed");
    EXPECT_EQ (t.getNumberOfNotes(), 16);
    EXPECT_EQ (t.getNotesPerBeat(), 2);
    EXPECT_FALSE (t.isParameterized());
    EXPECT_EQ (t.getLatenessProportion (0, 1.0f), 0.5f);
    EXPECT_EQ (t.getLatenessProportion (1, 1.0f), 0.0f);
    EXPECT_EQ (t.getLatenessProportion (2, 1.0f), 1.0f);   // clamped
    EXPECT_FALSE (t.isEmpty());

    EXPECT_TRUE (te::GrooveTemplate().isEmpty());
    EXPECT_TRUE (te::GrooveTemplate (nullptr).isEmpty());
}

TEST (EngineGrooveTemplate, LatenessScalesWithStrength)
{
    te::GrooveTemplate t;
    // Writing divides by the strength and reading multiplies by it: 0.3 / 0.5 stores 0.6, which
    // reads as 0.6 × 0.5 = 0.3.
    t.setLatenessProportion (3, 0.3f, 0.5f);     // reads 0.3 at half strength
    EXPECT_FLOAT_EQ (t.getLatenessProportion (3, 0.5f), 0.3f);
    EXPECT_FLOAT_EQ (t.getLatenessProportion (3, 1.0f), 0.6f);
    EXPECT_FLOAT_EQ (t.getLatenessProportion (3 + 16, 1.0f), 0.6f);   // wraps round
    t.setLatenessProportion (3, 4.0f, 1.0f);
    EXPECT_EQ (t.getLatenessProportion (3, 1.0f), 1.0f);
    t.setLatenessProportion (99, 0.5f, 1.0f);    // no such cell: nothing
    EXPECT_EQ (t.getNumberOfNotes(), 16);

    // Grids finer or longer than the limits are held at them.
    t.setNotesPerBeat (100);
    EXPECT_EQ (t.getNotesPerBeat(), te::constants::maxGrooveNotesPerBeat);
    t.setNotesPerBeat (0);
    EXPECT_EQ (t.getNotesPerBeat(), 1);
    t.setNumberOfNotes (1000);
    EXPECT_EQ (t.getNumberOfNotes(), te::constants::maxGrooveSteps);
    EXPECT_FLOAT_EQ (t.getLatenessProportion (3, 1.0f), 1.0f);   // growing keeps the cells
}

TEST (EngineGrooveTemplate, GroovyTimeMovesGridLinesAndKeepsOrder)
{
    // 2 cells a beat (half-beat cells), 4 cells: latenesses 0, 1, 0, −0.5.
    // Grid line k moves by lateness × strength × 0.25 beats.
    auto t = make ("g", 2, { 0.0f, 1.0f, 0.0f, -0.5f });

    struct Case { double beat; float strength; double expected; };
    const Case cases[] = {
        { 0.0, 1.0f, 0.0 }, { 0.5, 1.0f, 0.75 }, { 1.0, 1.0f, 1.0 }, { 1.5, 1.0f, 1.375 },
        { 2.5, 1.0f, 2.75 },                                   // the template repeats every 2 beats
        { 0.25, 1.0f, 0.25 + 0.5 * 0.25 },                     // half way between lines 0 and 1
        { 0.5, 0.5f, 0.625 }, { 0.5, 0.0f, 0.5 },
        { -0.5, 1.0f, -0.5 - 0.125 },                          // line −1 is cell 3
    };

    for (auto& c : cases)
        EXPECT_NEAR (t.beatsTimeToGroovyTime (BeatPosition::fromBeats (c.beat), c.strength).inBeats(), c.expected, 1.0e-12)
            << c.beat << " @ " << c.strength;

    // Neighbouring lines are 0.5 beats apart and each moves at most 0.25, so they can meet but not
    // cross. The sweep starts below zero to cover negative beats as well as repeats.
    double last = -1.0e9;
    for (double b = -4.0; b < 8.0; b += 0.01)
    {
        auto g = t.beatsTimeToGroovyTime (BeatPosition::fromBeats (b), 1.0f).inBeats();
        EXPECT_GE (g, last) << b;
        last = g;
    }
}

TEST (EngineGrooveTemplateManager, AddFindUpdateAndDelete)
{
    te::GrooveTemplateManager pool;
    EXPECT_FALSE (pool.areGroovesParameterized());
    pool.useParameterizedGrooves (true);
    EXPECT_TRUE (pool.areGroovesParameterized());

    // An index that matches no entry appends: -1 here, and 7 below while the list holds two.
    pool.updateTemplate (-1, make ("Push", 2, { 0.0f, -0.2f }));
    const auto* push = pool.getTemplateByName ("Push");
    ASSERT_NE (push, nullptr);

    pool.updateTemplate (-1, make ("Push", 4, { 0.1f, 0.0f }));    // a second of that name
    pool.updateTemplate (7, make ("Lazy", 2, { 0.0f, 0.4f }));
    EXPECT_EQ (pool.getTemplateNames(), juce::StringArray ({ "Push", "Push 2", "Lazy" }));
    EXPECT_EQ (pool.getTemplateByName ("Push"), push);              // addresses stay put
    EXPECT_EQ (pool.getTemplateByName ("Push 2")->getNotesPerBeat(), 4);
    EXPECT_EQ (pool.getTemplateByName ("nothing"), nullptr);

    // The entry being replaced is not counted as a name clash, otherwise this would become a
    // numbered "Push".
    pool.updateTemplate (0, make ("Push", 8, { 0.3f, 0.0f }));      // replacing keeps its own name
    EXPECT_EQ (pool.getTemplate (0)->getName(), "Push");
    EXPECT_EQ (pool.getTemplate (0)->getNotesPerBeat(), 8);

    // Deleting closes the gap, so "Lazy" moves from index 2 to 1 and indices held from before are
    // stale.
    pool.deleteTemplate (1);
    EXPECT_EQ (pool.getTemplateNames(), juce::StringArray ({ "Push", "Lazy" }));
    EXPECT_EQ (pool.getTemplate (5), nullptr);
}
