// Names of tracks, clips, markers, scenes, racks and chains are cut to the length an item
// keeps, wherever they come from: a command, a rename, the model itself, a saved edit file
// or a DAWproject import, on a session with no window. A 1 MB name is the case that once
// made every menu and snapshot crawl.
#include "daw/session/DawprojectImport.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/NameLimits.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/launcher/Scene.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/racks/RackTypeList.h"

#include "tests/support/CoreClipFixture.h"

namespace core_name_limits_detail
{
    namespace te = tracktion::engine;

    /** A session with exactly two audio tracks, "Audio 1" and "Audio 2", and a 4 s tone. */
    class CoreNameLimits : public qtest::ClipSessionTest
    {
    protected:
        // The lead is followed by 1 << 20 = 1048576 x's, so the text is longer than a megabyte and
        // still begins with words that tell which item it was meant for.
        static juce::String nameLimitsHuge (const juce::String& lead)
        {
            return lead + juce::String::repeatedString ("x", 1 << 20);
        }

        // Padding by limit characters before cutting makes the result exactly limit long for any
        // lead, even an empty one. With the lead "Clip " and a limit of 8, "Clip xxxxxxxx" is cut
        // to "Clip xxx", which is also how nameLimitsHuge ("Clip ") begins.
        static juce::String nameLimitsExpected (const juce::String& lead, int limit)
        {
            return (lead + juce::String::repeatedString ("x", limit)).substring (0, limit);
        }

        // The var made here takes a counted reference to args and frees the object when the last
        // reference goes. A caller passes one made with new, and neither deletes it nor uses it
        // afterwards.
        juce::var nameLimitsRun (const char* key, juce::DynamicObject* args)
        {
            return session->run (key, juce::var (args));
        }
    };
}

using namespace core_name_limits_detail;

//==============================================================================
TEST_F (CoreNameLimits, AMegabyteNameFromACommandIsCutToItsItemsLimit)
{
    namespace names = te::names;
    struct Case
    {
        const char* key;
        std::function<void (juce::DynamicObject&, const juce::String&)> fill;
        // Called after the command has run. Only vca.create reads the name from the reply; the
        // other rows look in the edit, so a name cut in the reply but kept long in the model would
        // not pass there.
        std::function<juce::String (const juce::var& reply)> stored;
        int limit;
    };

    // The rows run in this order on one session, and later ones build on earlier ones. The first
    // row renames "Audio 1", so the rows after it that need a track use "Audio 2", and
    // rack.chain_add reads the last rack in the list, which the rack.create row before it added.
    const Case cases[] = {
        { "track.rename", [] (auto& o, auto& n) { o.setProperty ("track", "Audio 1"); o.setProperty ("name", n); },
          [this] (auto&) { return track (0).getName(); }, names::maxTrackNameLength },
        { "track.add_blank", [] (auto& o, auto& n) { o.setProperty ("name", n); },
          [this] (auto&) { return te::getAudioTracks (edit()).getLast()->getName(); }, names::maxTrackNameLength },
        { "rack.create", [] (auto& o, auto& n) { o.setProperty ("track", "Audio 2"); o.setProperty ("name", n); },
          [this] (auto&) { return edit().getRackList().getRackType (edit().getRackList().size() - 1)->getName(); }, names::maxItemNameLength },
        { "rack.chain_add", [] (auto& o, auto& n) { o.setProperty ("track", "Audio 2"); o.setProperty ("name", n); },
          [this] (auto&)
          {
              auto rack = edit().getRackList().getRackType (edit().getRackList().size() - 1);
              auto chains = rack->state.getChildWithName ("QORCHAINS");
              return chains.getChild (chains.getNumChildren() - 1)["name"].toString();
          }, names::maxItemNameLength },
        { "marker.add", [] (auto& o, auto& n) { o.setProperty ("position_s", 1.0); o.setProperty ("name", n); },
          [this] (auto&)
          {
              // The marker is found by length and not by its place in the list, so other markers
              // do no harm as long as their names are shorter. A name left uncut would be the
              // longest too, and would fail the comparison.
              juce::String longest;
              for (auto* c : edit().getMarkerManager().getMarkers())
                  if (c->getName().length() > longest.length())
                      longest = c->getName();
              return longest;
          }, names::maxItemNameLength },
        { "section.add", [] (auto& o, auto& n) { o.setProperty ("start_s", 1.0); o.setProperty ("end_s", 2.0); o.setProperty ("name", n); },
          [this] (auto&) { return edit().getArrangerTrack()->getClips().getLast()->getName(); }, names::maxItemNameLength },
        { "vca.create", [] (auto& o, auto& n) { o.setProperty ("name", n); o.setProperty ("members", juce::Array<juce::var> { "Audio 2" }); },
          [] (const juce::var& reply) { return reply["name"].toString(); }, names::maxTrackNameLength },
        { "scene.add", [] (auto& o, auto& n) { o.setProperty ("name", n); },
          [this] (auto&) { return edit().getSceneList().getScenes().getLast()->name.get(); }, names::maxItemNameLength },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto* args = new juce::DynamicObject();
        // The lead differs per row, as in "scene.add xxx", so a row that reads back an item made
        // by another row fails instead of passing by chance.
        const auto lead = juce::String (c.key) + " ";
        c.fill (*args, nameLimitsHuge (lead));
        const auto reply = nameLimitsRun (c.key, args);
        // The long name has to be accepted and cut, not refused. A reply can carry the name, so
        // the failure message is kept to 400 characters.
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true).substring (0, 400);
        EXPECT_EQ (c.stored (reply), nameLimitsExpected (lead, c.limit));
    }
}

TEST_F (CoreNameLimits, TheEditCutsANameWhateverSetsItAndUndoBringsBackTheOldOne)
{
    auto& t = track (0);
    t.setName (nameLimitsHuge ("Direct "));
    EXPECT_EQ (t.getName(), nameLimitsExpected ("Direct ", te::names::maxTrackNameLength));

    auto* clip = addWave (0, 0.0, 2.0);
    ASSERT_NE (clip, nullptr);
    // The rename gets a transaction of its own: without it the undo below could also take back the
    // clip that addWave has just inserted.
    edit().getUndoManager().beginNewTransaction();
    clip->setName (nameLimitsHuge ("Clip "));
    EXPECT_EQ (clip->getName(), nameLimitsExpected ("Clip ", te::names::maxItemNameLength));
    edit().getUndoManager().undo();
    // A single undo reaches the old name, so the cut leaves no step of its own between the long
    // text and "Tone".
    EXPECT_EQ (clip->getName(), "Tone");
    edit().getUndoManager().redo();
    EXPECT_EQ (clip->getName(), nameLimitsExpected ("Clip ", te::names::maxItemNameLength));

    // A device's stored name, written straight into its tree.
    auto* device = t.pluginList.getPlugins().getFirst();
    ASSERT_NE (device, nullptr);
    // No setter of the device is involved, so a cut made only in a setName would not be enough
    // here.
    device->state.setProperty (te::IDs::name, nameLimitsHuge ("Device "), nullptr);
    EXPECT_EQ (device->state[te::IDs::name].toString(), nameLimitsExpected ("Device ", te::names::maxItemNameLength));

    // A name that fits, and one of exactly the limit, stay as they are.
    const auto exact = juce::String::repeatedString ("y", te::names::maxTrackNameLength);
    // This is the boundary: a cut one character too early would drop the last y.
    t.setName (exact);
    EXPECT_EQ (t.getName(), exact);
    t.setName ("Keys");
    EXPECT_EQ (t.getName(), "Keys");
}

TEST_F (CoreNameLimits, AnEditFileAndADawprojectWithAMegabyteTrackNameOpenWithTheNameCut)
{
    // A saved edit whose track name was made long outside the program.
    ASSERT_TRUE (session->save());
    const auto editFile = folderInHome ("Song").getChildFile ("session.tracktionedit");
    ASSERT_TRUE (editFile.existsAsFile());
    auto xml = juce::parseXML (editFile);
    ASSERT_NE (xml, nullptr);
    auto tree = juce::ValueTree::fromXml (*xml);
    auto trackTree = tree.getChildWithName (te::IDs::TRACK);
    ASSERT_TRUE (trackTree.isValid());
    trackTree.setProperty (te::IDs::name, nameLimitsHuge ("File "), nullptr);
    // The file is rewritten under a session that is still open. If the reopening saved the old
    // edit over it, the track would have its short name again and the check below would fail.
    ASSERT_TRUE (editFile.replaceWithText (tree.toXmlString()));

    reopen (false);
    ASSERT_NE (session->edit(), nullptr);
    EXPECT_EQ (track (0).getName(), nameLimitsExpected ("File ", te::names::maxTrackNameLength));

    // A DAWproject whose track is named with a megabyte.
    const auto xmlText = juce::String (R"(<?xml version="1.0" encoding="UTF-8"?>
<Project version="1.0">
  <Transport><Tempo unit="bpm" value="120"/></Transport>
  <Structure>
    <Track contentType="audio" loaded="true" id="t1" name=")") + nameLimitsHuge ("Import ") + R"(">
      <Channel audioChannels="2" role="regular" solo="false" id="c1"/>
    </Track>
  </Structure>
  <Arrangement id="a1"/>
</Project>)";
    juce::ZipFile::Builder builder;
    // The stream's last argument makes it copy the text, and the builder owns the stream. Level 0
    // stores the entry without compression.
    builder.addEntry (new juce::MemoryInputStream (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8(), true), 0,
                      "project.xml", juce::Time::getCurrentTime());
    const auto zip = home().getChildFile ("long.dawproject");
    {
        // The block closes the stream before the import opens the file, so no bytes are left
        // waiting in its buffer.
        juce::FileOutputStream out (zip);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    const auto project = home().getChildFile ("Imported Song");
    juce::StringArray names;
    ASSERT_TRUE (dawsession::importDawproject (edit().engine, zip, project, &names).wasOk());
    ASSERT_EQ (names.size(), 1);
    EXPECT_EQ (names[0], nameLimitsExpected ("Import ", te::names::maxTrackNameLength));

    // The old session is let go first; a plain assignment would open the new one while the old one
    // still exists.
    session.reset();
    session = dawcore::Session::open (*engine, project, host);
    ASSERT_NE (session, nullptr);
    ASSERT_NE (session->edit(), nullptr);
    bool found = false;
    // The imported track is looked for by name among all audio tracks, so its position does not
    // matter.
    for (auto* t : te::getAudioTracks (edit()))
        found = found || t->getName() == nameLimitsExpected ("Import ", te::names::maxTrackNameLength);
    EXPECT_TRUE (found);
}
