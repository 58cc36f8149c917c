/*
 * Checks wording the user hears or reads: spoken names made from parameter keys, titles given to
 * controls that lack one, and the alert built from a startup report. The last test goes through
 * the disk: the registry's live plug-ins are flushed to a pedal file, the next startup check reads
 * them back as suspects, and a flush with nothing live leaves no file behind.
 */
#include "daw/look/SpokenNames.h"
#include "daw/plugins/PluginStartupCheck.h"
#include "tests/support/GtestFixtures.h"

TEST (DawSpokenNames, ParameterKeysAndUnnamedControls)
{
    struct Case { const char* key; const char* spoken; };
    // The unit suffix is left out of the spoken name, but "delay_ms" becomes "Delay time", so
    // cutting the suffix alone is not enough. "_ms" has nothing in front of its unit and comes
    // back unchanged.
    for (auto& c : { Case { "attack_ms", "Attack" }, { "delay_ms", "Delay time" }, { "q", "Q" },
                     { "ceiling_dbtp", "Ceiling" }, { "low_cut_hz", "Low cut" }, { "_ms", "_ms" },
                     { "mix_pct", "Mix" }, { "release_s", "Release" } })
        EXPECT_EQ (dawui::spokenParamName (c.key), juce::String (c.spoken)) << c.key;

    juce::Component root, group;
    juce::TextButton titled ("x"), texted ("Play"), unnamed, tipped;
    juce::Slider slider;
    titled.setTitle ("Already named");
    unnamed.setName ("Loop");
    tipped.setTooltip (juce::String::fromUTF8 ("Follow the playhead \xe2\x80\x94 auto-scroll"));
    slider.setName ("Gn");
    root.addChildComponent (titled);
    root.addChildComponent (texted);
    root.addChildComponent (group);
    group.addChildComponent (unnamed);
    group.addChildComponent (tipped);
    group.addChildComponent (slider);

    // The two are `unnamed` and `tipped`. Both sit inside `group`, so the walk has to go below
    // direct children, and since `addChildComponent` shows nothing, hidden controls count too.
    EXPECT_EQ (dawui::nameUnnamedControls (root), 2);
    EXPECT_EQ (titled.getTitle(), "Already named");
    EXPECT_TRUE (texted.getTitle().isEmpty()) << "its text already names it";
    EXPECT_EQ (unnamed.getTitle(), "Loop");
    // The title taken from a tooltip stops before the dash.
    EXPECT_EQ (tipped.getTitle(), "Follow the playhead");
    EXPECT_TRUE (slider.getTitle().isEmpty());
    EXPECT_EQ (dawui::nameUnnamedControls (root), 0);
}

TEST (DawPluginGuard, StartupAlertText)
{
    dawguard::StartupReport r;
    EXPECT_TRUE (dawguard::startupAlertText (r).isEmpty());

    r.pedalFound = true;
    r.quarantined = { "Verb" };
    r.suspects = { "Verb" };
    // "Verb" is both quarantined and a suspect, yet the text names it once, as quarantined.
    EXPECT_EQ (dawguard::startupAlertText (r),
               juce::String::fromUTF8 ("Verb crashed the last session and was quarantined \xe2\x80\x94 "
                                       "right-click its device box (or plugin.trust) to re-enable."));

    r.quarantined = { "Verb", "Comp" };
    EXPECT_TRUE (dawguard::startupAlertText (r).startsWith ("Verb, Comp crashed the last session and were quarantined"));

    r.quarantined.clear();
    r.suspects = { "Synth", "Delay" };
    EXPECT_EQ (dawguard::startupAlertText (r),
               "The app closed unexpectedly while these plug-ins were active: Synth, Delay (not disabled).");

    dawguard::StartupReport lost;
    lost.pedalFound = true;
    lost.lostFiles = { "/media/x/kick.wav" };
    EXPECT_TRUE (dawguard::startupAlertText (lost).isEmpty()) << "no plug-in named, no alert";

    lost.suspects = { "Sampler" };
    lost.savedWorkIn = "Song";
    auto text = dawguard::startupAlertText (lost);
    EXPECT_TRUE (text.endsWith ("\r\n\r\nYour unsaved work in \"Song\" was saved as that happened: it is offered for recovery when the project opens."));
    EXPECT_FALSE (text.contains ("not disabled"));
}

class DawPluginPedal : public qtest::TempHomeTest {};

TEST_F (DawPluginPedal, PedalNamesLivePluginsAndGoesWhenNoneAreLive)
{
    auto paths = dawguard::defaultPaths();
    EXPECT_FALSE (dawguard::startupCheck (paths).pedalFound);

    dawguard::LivePluginRegistry registry;
    registry.set ("w1", { "Verb", "Synth" });
    registry.set ("w2", { "Synth", "Delay" });
    // The owners' lists are joined in order, and "Synth", live in both, is listed once.
    EXPECT_EQ (registry.flush (paths), juce::StringArray ("Verb", "Synth", "Delay"));

    auto report = dawguard::startupCheck (paths);
    EXPECT_TRUE (report.pedalFound);
    EXPECT_EQ (report.suspects, juce::StringArray ("Verb", "Synth", "Delay"));

    registry.remove ("w1");
    registry.remove ("w2");
    EXPECT_TRUE (registry.flush (paths).isEmpty());
    EXPECT_FALSE (dawguard::pedalFile (paths).exists());
}
