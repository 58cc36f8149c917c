// The real DAWproject files another workstation exported, imported into new projects and
// compared element by element with their own project.xml: clips, automation and the
// equaliser's bands.
#include "tests/support/DawprojectFiles.h"
#include "tests/support/DawprojectForm.h"

#include <cmath>

namespace dawproject_real_files_tests
{
    // Reads the project's XML straight from the archive, without the importer, so the expected
    // values do not depend on the code under test. Gives null when the entry is absent or its text
    // does not parse; the caller must check.
    inline std::unique_ptr<juce::XmlElement> realProjectXml (const juce::File& file)
    {
        juce::ZipFile zip (file);
        auto* entry = zip.getEntry ("project.xml");
        if (entry == nullptr)
            return {};
        // Declared after the archive it reads from, so it is destroyed first; the stream still
        // refers to the archive while it lives.
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*entry));
        return juce::parseXML (in->readEntireStreamAsString());
    }

    /** The track made for a project track: its own name, or as the return or bus it became. */
    inline te::AudioTrack* realTrackNamed (te::Edit& edit, const juce::String& name)
    {
        // The plain name is tried first, so a track keeping its own name wins over a return or bus
        // made from the same name.
        for (const auto& candidate : { name, "return:" + name, "bus:" + name })
            if (auto* t = dawproject_form_tests::formTrackNamed (edit, candidate))
                return t;
        return nullptr;
    }

    // Holds for one fixed tempo: at 120 bpm, 4 beats last 4 * 60 / 120 = 2 seconds.
    inline double realBeatsToSeconds (double beats, double bpm)
    {
        return beats * 60.0 / bpm;
    }
}

using namespace dawproject_form_tests;
using namespace dawproject_real_files_tests;

TEST_F (DawDawprojectForm, RealFilesArriveWithTheirClipsAutomationAndEqualiserAsTheirProjectXmlHasThem)
{
    const auto folder = app_dawproject_files::realFilesFolder();
    // One file answers for the whole set. Where it is absent the test is skipped and not failed.
    if (! folder.getChildFile ("eq.dawproject").existsAsFile())
        GTEST_SKIP() << "the real DAWproject files are not in " << folder.getFullPathName();

    for (const auto* name : { "note-regions.dawproject", "automation.dawproject", "eq.dawproject" })
    {
        SCOPED_TRACE (name);
        const auto file = app_dawproject_files::copyOfRealFile (name, home());
        const auto xml = realProjectXml (file);
        ASSERT_NE (xml, nullptr);
        QTEST_EXPECT_VALID_DAWPROJECT (xml->toString());

        dawsession::DawprojectImportReport report;
        juce::File project;
        auto edit = importAndOpen (file, project, &report);
        ASSERT_NE (edit, nullptr);

        // This single value converts every beat below, so the comparison suits files whose tempo
        // does not change.
        const auto bpm = xml->getChildByName ("Transport")->getChildByName ("Tempo")->getDoubleAttribute ("value");
        // Track and channel ids both lead to the track's name, so a lane can be looked up by
        // whichever of the two it refers to.
        std::map<juce::String, juce::String> trackNames;                    // by track and channel id
        // The pointers refer into the parsed document, which has to stay alive as long as this map
        // is used.
        std::map<juce::String, const juce::XmlElement*> parameters;          // by id
        for (auto* track : xml->getChildByName ("Structure")->getChildWithTagNameIterator ("Track"))
            if (auto* channel = track->getChildByName ("Channel"))
            {
                trackNames[track->getStringAttribute ("id")] = trackNames[channel->getStringAttribute ("id")] = track->getStringAttribute ("name");
                // Takes in each child of the channel, whatever its tag; the automation part below
                // tells volume, pan and the rest apart by the element found.
                for (auto* p : channel->getChildIterator())
                    parameters[p->getStringAttribute ("id")] = p;
            }

        // The outer Lanes element is the arrangement's container, and each inner one belongs to
        // the track it names.
        for (auto* lane : xml->getChildByName ("Arrangement")->getChildByName ("Lanes")->getChildWithTagNameIterator ("Lanes"))
        {
            // May be null. That is a failure only if the lane holds clips or points, so an empty
            // lane without an audio track passes.
            auto* track = realTrackNamed (*edit, trackNames[lane->getStringAttribute ("track")]);

            // Each clip: its place and its notes.
            int clipIndex = 0;
            for (auto* clips : lane->getChildWithTagNameIterator ("Clips"))
                for (auto* clip : clips->getChildWithTagNameIterator ("Clip"))
                {
                    ASSERT_NE (track, nullptr) << lane->getStringAttribute ("track");
                    ASSERT_LT (clipIndex, track->getClips().size());
                    // Clips are paired by position and not by name: the track's clips must come in
                    // the order the file lists them. The index runs on across several Clips
                    // elements of one lane.
                    auto* made = track->getClips()[clipIndex++];
                    const auto start = clip->getDoubleAttribute ("time");
                    EXPECT_NEAR (made->getPosition().getStart().inSeconds(), realBeatsToSeconds (start, bpm), 1.0e-6);
                    EXPECT_NEAR (made->getPosition().getEnd().inSeconds(),
                                 realBeatsToSeconds (start + clip->getDoubleAttribute ("duration"), bpm), 1.0e-6);

                    if (auto* notes = clip->getChildByName ("Notes"))
                    {
                        auto* midi = dynamic_cast<te::MidiClip*> (made);
                        ASSERT_NE (midi, nullptr);
                        // Checked before the loop, which indexes the made notes by the file's
                        // count.
                        ASSERT_EQ (midi->getSequence().getNumNotes(), notes->getNumChildElements());
                        int n = 0;
                        for (auto* note : notes->getChildWithTagNameIterator ("Note"))
                        {
                            // Notes are paired in order as well. Their times are compared in
                            // beats, measured from the clip's start on both sides, so no tempo
                            // conversion is applied.
                            auto* madeNote = midi->getSequence().getNotes()[n++];
                            EXPECT_EQ (madeNote->getNoteNumber(), note->getIntAttribute ("key"));
                            EXPECT_NEAR (madeNote->getStartBeat().inBeats(), note->getDoubleAttribute ("time"), 1.0e-6);
                            EXPECT_NEAR (madeNote->getLengthBeats().inBeats(), note->getDoubleAttribute ("duration"), 1.0e-6);
                        }
                    }
                }
            // The loop above catches missing clips; this catches extra ones.
            if (track != nullptr)
                EXPECT_EQ (track->getClips().size(), clipIndex);

            // Each automation lane: on the fader's lane, the pan curve or the mute curve,
            // point by point.
            for (auto* points : lane->getChildWithTagNameIterator ("Points"))
            {
                ASSERT_NE (track, nullptr);
                // An unknown parameter id yields a null pointer here, which the next assertion
                // reports.
                const auto* target = parameters[points->getChildByName ("Target")->getStringAttribute ("parameter")];
                ASSERT_NE (target, nullptr);
                auto* chain = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
                ASSERT_NE (chain, nullptr);

                if (target->hasTagName ("Volume"))
                {
                    // Each of the file's points is on the lane at its time and level; between
                    // them the lane follows the ramp in gain the file's "linear" unit means,
                    // within a quarter of a decibel.
                    struct FilePoint { double seconds, gain; bool hold; };
                    std::vector<FilePoint> file;
                    for (auto* p : points->getChildWithTagNameIterator ("RealPoint"))
                        file.push_back ({ realBeatsToSeconds (p->getDoubleAttribute ("time"), bpm), p->getDoubleAttribute ("value"),
                                          p->getStringAttribute ("interpolation") == "hold" });

                    // The lane is in decibels while the file holds plain gain: 1.0 is 0 dB and 0.5
                    // is about -6.02 dB.
                    const auto lanePoints = chain->lanePoints ("gain.gain_db");
                    // More points than the file has are allowed, since a ramp that is straight in
                    // gain is curved in decibels and takes added points to follow.
                    ASSERT_GE (lanePoints.size(), file.size());
                    for (const auto& f : file)
                    {
                        // Found by time, because the added points shift the indexes.
                        const auto at = std::find_if (lanePoints.begin(), lanePoints.end(),
                                                      [&] (const auto& l) { return std::abs (l.time - f.seconds) < 1.0e-6; });
                        ASSERT_NE (at, lanePoints.end()) << f.seconds << " s";
                        EXPECT_NEAR (at->value, 20.0 * std::log10 (f.gain), 1.0e-3) << f.seconds << " s";
                    }

                    // Checks the added points too. Those at the start of a segment or within its
                    // last 2 ms are left out, as are segments the file holds, where there is no
                    // ramp to follow.
                    for (const auto& l : lanePoints)
                        for (size_t k = 0; k + 1 < file.size(); ++k)
                            if (l.time > file[k].seconds + 1.0e-6 && l.time < file[k + 1].seconds - 2.0e-3 && ! file[k].hold)
                            {
                                // The fraction of the segment passed, applied to gain and not to
                                // decibels. Halfway from 1.0 to 0.5 the gain is 0.75, about -2.5
                                // dB; a lane drawn straight in decibels would give -3.01 dB and
                                // miss the tolerance.
                                const auto u = (l.time - file[k].seconds) / (file[k + 1].seconds - file[k].seconds);
                                const auto gain = file[k].gain + u * (file[k + 1].gain - file[k].gain);
                                // Below a gain of 0.01, or -40 dB, the decibel curve is too steep
                                // for this tolerance, and at zero the logarithm has no finite
                                // value.
                                if (gain > 0.01)
                                    EXPECT_NEAR (l.value, 20.0 * std::log10 (gain), 0.25) << l.time << " s";
                            }
                }
                else if (target->hasTagName ("Pan"))
                {
                    auto& curve = track->getVolumePlugin()->panParam->getCurve();
                    // One child of Points is the Target element, so the points number one less
                    // than the children.
                    ASSERT_EQ (curve.getNumPoints(), points->getNumChildElements() - 1);
                    // The file's pan runs from 0 to 1 and the curve's from -1 to 1: 0.5 becomes 0,
                    // the centre, and 0.25 becomes -0.5.
                    for (auto* p : points->getChildWithTagNameIterator ("RealPoint"))
                        EXPECT_NEAR (curve.getValueAt (te::TimePosition::fromSeconds (realBeatsToSeconds (p->getDoubleAttribute ("time"), bpm))),
                                     p->getDoubleAttribute ("value") * 2.0 - 1.0, 1.0e-4);
                }
                else
                {
                    // The mute's points, held, on the fader's mute curve.
                    auto mute = track->getVolumePlugin()->getAutomatableParameterByID ("mute");
                    ASSERT_NE (mute, nullptr);
                    auto& curve = mute->getCurve();
                    ASSERT_EQ (curve.getNumPoints(), points->getNumChildElements() - 1);
                    int i = 0;
                    for (auto* p : points->getChildWithTagNameIterator ("BoolPoint"))
                    {
                        // The value is read 10 ms after the point, past the step itself, where the
                        // curve must already hold the new state. From 0.5 up counts as on.
                        const auto at = realBeatsToSeconds (p->getDoubleAttribute ("time"), bpm);
                        EXPECT_NEAR (curve.getPoint (i).time.inSeconds(), at, 1.0e-6);
                        EXPECT_EQ (curve.getValueAt (te::TimePosition::fromSeconds (at + 0.01)) >= 0.5f, p->getBoolAttribute ("value"));
                        ++i;
                    }
                    // Automation that has been carried over must not also be reported as left
                    // behind.
                    EXPECT_FALSE (report.leftBehind.joinIntoString ("; ").contains ("mute automation"));
                }
            }
        }

        // Each equaliser band: its shape, frequency (the file counts semitones as note
        // numbers), gain, Q and switch, in order, on the chain of its channel's track.
        for (auto* track : xml->getChildByName ("Structure")->getChildWithTagNameIterator ("Track"))
        {
            auto* devices = track->getChildByName ("Channel")->getChildByName ("Devices");
            // A track without devices has no bands to compare, and its chain is not looked at.
            if (devices == nullptr)
                continue;

            auto* made = realTrackNamed (*edit, track->getStringAttribute ("name"));
            ASSERT_NE (made, nullptr);
            // Reads the chain's stored form, and the loop below keeps just its equaliser entries,
            // so other devices on the chain do not disturb the pairing.
            const auto stored = made->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()->getChainVar();
            juce::Array<juce::var> eqs;
            for (const auto& entry : *stored["entries"].getArray())
                if (entry["type"].toString() == "eq")
                    eqs.add (entry);

            // Counts through all of the track's equalisers together: each band in the file answers
            // to one "eq" entry, in the same order.
            int b = 0;
            for (auto* eq : devices->getChildWithTagNameIterator ("Equalizer"))
                for (auto* band : eq->getChildWithTagNameIterator ("Band"))
                {
                    SCOPED_TRACE ("band " + juce::String (b + 1));
                    ASSERT_LT (b, eqs.size());
                    const auto& entry = eqs.getReference (b++);
                    // Looked up with at(), which throws for a band type not listed, so an
                    // unforeseen shape fails the test and cannot slip by.
                    const std::map<juce::String, juce::String> shapes { { "highPass", "hpf" }, { "bell", "peak" }, { "highShelf", "high_shelf" } };
                    EXPECT_EQ (entry["shape"].toString(), shapes.at (band->getStringAttribute ("type")));
                    // Note number 69 is 440 Hz and 12 semitones double the frequency, so 81 gives
                    // 880 Hz and 57 gives 220 Hz.
                    const auto semitones = band->getChildByName ("Freq")->getDoubleAttribute ("value");
                    EXPECT_NEAR ((double) entry["freq_hz"], 440.0 * std::pow (2.0, (semitones - 69.0) / 12.0), 1.0e-6);
                    EXPECT_NEAR ((double) entry["gain_db"], band->getChildByName ("Gain")->getDoubleAttribute ("value"), 1.0e-6);
                    EXPECT_NEAR ((double) entry["q"], band->getChildByName ("Q")->getDoubleAttribute ("value"), 1.0e-6);
                    EXPECT_EQ ((bool) entry["enabled"], band->getChildByName ("Enabled")->getBoolAttribute ("value"));
                    // Each order of the filter adds 6 dB per octave, so order 4 is stored as a
                    // slope of 24.
                    if (band->getStringAttribute ("type") == "highPass")
                        EXPECT_EQ ((int) entry["slope_db_oct"], 6 * band->getIntAttribute ("order"));
                }
            // Shows that the chain has no equaliser entries beyond those of the file.
            EXPECT_EQ (b, eqs.size());
            // Guards against a comparison that passes by finding no bands at all. It also means
            // that a track with a Devices element but no equaliser band fails here.
            EXPECT_GT (b, 0);
        }
    }
}
