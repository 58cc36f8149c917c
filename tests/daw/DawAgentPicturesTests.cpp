// Pictures made ready for the assistant: the size rule, preparing files and images into the
// cache (names, limits, PNG or JPEG, errors), stored paths and moving into the attachments,
// trimming the cache (only files of its own form), and what the clipboard offers.

#include "daw/snapshot/AgentPictures.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/StandInRecord.h"

#include <thread>

namespace agent_pictures_tests
{
    // Thirteen digits, the length that a cache name must carry to be recognised as one.
    constexpr juce::int64 fixedMs = 1765000000123;

    /** Pins the clock the cache names and the trimming read. */
    struct ScopedClock
    {
        // The old clock is saved before the body replaces it. The destructor puts it back even
        // when a failed ASSERT leaves the test early.
        explicit ScopedClock (juce::int64 ms) : saved (agentpictures::clock()) { agentpictures::clock() = [ms] { return ms; }; }
        ~ScopedClock() { agentpictures::clock() = saved; }
        std::function<juce::int64()> saved;
    };

    juce::Image flat (int w, int h, juce::Colour c)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), c);
        return image;
    }

    /** Random pixels: their PNG is far past the PNG limit. */
    juce::Image noise (int w, int h, int seed)
    {
        juce::Image image (juce::Image::ARGB, w, h, false);
        // The seed is given, so the same call makes the same pixels on every run.
        juce::Random r (seed);
        juce::Image::BitmapData px (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.setPixelColour (x, y, juce::Colour ((juce::uint32) r.nextInt() | 0xff000000u));

        return image;
    }

    juce::MemoryBlock encoded (juce::ImageFileFormat& format, const juce::Image& image)
    {
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream out (bytes, false);
        format.writeImageToStream (image, out);
        return bytes;
    }

    juce::MemoryBlock png (const juce::Image& image)
    {
        juce::PNGImageFormat f;
        return encoded (f, image);
    }

    /** JPEG bytes with an EXIF APP1 segment that gives the orientation. */
    juce::MemoryBlock jpegWithOrientation (const juce::Image& image, int orientation)
    {
        juce::JPEGImageFormat f;
        const auto plain = encoded (f, image);
        const juce::uint8 app1[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
                                     'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,
                                     0x00, 0x01,
                                     0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, (juce::uint8) orientation, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00 };
        juce::MemoryBlock out;
        // A JPEG must open with its two-byte start marker, so the segment goes in straight after
        // it and the rest of the file follows unchanged.
        out.append (plain.getData(), 2);
        out.append (app1, sizeof (app1));
        out.append (static_cast<const char*> (plain.getData()) + 2, plain.getSize() - 2);
        return out;
    }

    juce::Image decoded (const juce::File& file)
    {
        // A file that cannot be read gives an invalid image, so check isValid before relying on
        // its pixels.
        return juce::ImageFileFormat::loadFrom (file);
    }
}

namespace apt = agent_pictures_tests;

class DawAgentPictures : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The home must exist before the cache folder can be named inside it.
        TempHomeTest::SetUp();
        // Only the path is set, and nothing creates the folder here. Preparing a picture has to
        // make it, and tests that put files there themselves create it first.
        cache = home().getChildFile ("qp");
        env = std::make_unique<qtest::ScopedEnv> ("QUORVEL_PICTURES_DIR", cache.getFullPathName());
    }

    void TearDown() override
    {
        env.reset();
        TempHomeTest::TearDown();
    }

    juce::File cache;
    std::unique_ptr<qtest::ScopedEnv> env;
};

TEST_F (DawAgentPictures, TheSizeRuleGivesItsExactNumbers)
{
    // Width and height going in, then the width and height expected.
    struct Case { int w, h, W, H; };
    // Two limits are at work. 1568 x 1568 fits the long side but not the area, so it shrinks to
    // 1072 x 1072, and 1200 x 1000 shrinks for the same reason. 100000 x 1 is held by its long
    // side, and its short side stays at 1 where scaling alone would give 0. 800 x 600 fits both
    // and is unchanged.
    const Case cases[] = { { 4000, 3000, 1238, 928 }, { 3000, 500, 1567, 261 }, { 1920, 1080, 1429, 804 },
                           { 1200, 1000, 1174, 978 }, { 5000, 5000, 1072, 1072 }, { 1568, 1568, 1072, 1072 },
                           { 100000, 1, 1568, 1 },    { 800, 600, 800, 600 } };

    for (const auto& c : cases)
    {
        const auto t = agentpictures::targetSize (c.w, c.h);
        EXPECT_EQ (t, juce::Point<int> (c.W, c.H)) << c.w << " x " << c.h;
        // One side is widened to 64 bits so that the product is taken in the wider type.
        EXPECT_LE ((juce::int64) t.x * t.y, agentpictures::maxArea);
    }
}

TEST_F (DawAgentPictures, PreparingFilesAndImagesKeepsTheLimitsAndSaysWhatWentWrong)
{
    // With the clock pinned, the number in every cache name is known beforehand.
    const apt::ScopedClock clock (apt::fixedMs);
    const auto ms = juce::String (apt::fixedMs);
    auto folder = home().getChildFile ("in");
    folder.createDirectory();

    // A 1 x 1 file cannot be scaled; a 1 x 1 image in memory is kept as it is.
    const auto tiny = folder.getChildFile ("tiny.png");
    tiny.replaceWithData (apt::png (apt::flat (1, 1, juce::Colours::red)).getData(),
                          apt::png (apt::flat (1, 1, juce::Colours::red)).getSize());
    EXPECT_EQ (agentpictures::prepareFile (tiny).error, "tiny.png could not be scaled");
    const auto one = agentpictures::prepareImage (apt::flat (1, 1, juce::Colours::red), "one", "one");
    EXPECT_TRUE (one.error.isEmpty()) << one.error;
    EXPECT_EQ (juce::Point<int> (one.width, one.height), juce::Point<int> (1, 1));

    // A photo stored turned (orientation 6) comes out upright; the same pixels in memory do not turn.
    const auto photoPixels = apt::flat (4032, 3024, juce::Colours::orange);
    const auto photoFile = folder.getChildFile ("photo.jpg");
    // The pixels lie 4032 wide and 3024 high; orientation 6 asks a reader to show them with a
    // quarter turn.
    const auto photoBytes = apt::jpegWithOrientation (photoPixels, 6);
    photoFile.replaceWithData (photoBytes.getData(), photoBytes.getSize());
    const auto photo = agentpictures::prepareFile (photoFile);
    ASSERT_TRUE (photo.error.isEmpty()) << photo.error;
    // The file was wider than high, so a result higher than wide shows that the turn was applied.
    // The limits are checked on the turned size.
    EXPECT_GT (photo.height, photo.width);
    EXPECT_LE (juce::jmax (photo.width, photo.height), agentpictures::maxEdge);
    EXPECT_LE ((juce::int64) photo.width * photo.height, agentpictures::maxArea);
    // The name shown keeps the source's extension, while the cache file takes the stem, the clock
    // and the format it was written in.
    EXPECT_EQ (photo.name, "photo.jpg");
    EXPECT_EQ (photo.file.getFileName(), "photo-" + ms + ".png");
    // Reads the file back, so that the height reported is known to be the height written.
    EXPECT_EQ (apt::decoded (photo.file).getHeight(), photo.height);
    const auto inMemory = agentpictures::prepareImage (photoPixels, "photo", "photo.jpg");
    // The same 4 to 3 shape as 4000 x 3000, so it comes down to the same size.
    EXPECT_EQ (juce::Point<int> (inMemory.width, inMemory.height), juce::Point<int> (1238, 928));

    // 800 x 600 keeps its size and stays PNG.
    const auto small = agentpictures::prepareImage (apt::flat (800, 600, juce::Colours::blue), "small", "small");
    EXPECT_EQ (juce::Point<int> (small.width, small.height), juce::Point<int> (800, 600));
    EXPECT_EQ (small.file.getFileExtension(), ".png");

    // The PNG limit, and a picture past it: JPEG, with its transparent part black.
    EXPECT_TRUE (agentpictures::keptAsPng (1000000));
    // The limit itself is still a PNG; one byte more is not.
    EXPECT_FALSE (agentpictures::keptAsPng (1000001));
    // 1000 x 800 is within both size limits, so the picture is not scaled and the clear band stays
    // in columns 0 to 299.
    auto busy = apt::noise (1000, 800, 7);
    busy.clear ({ 0, 0, 300, 800 }, juce::Colours::transparentBlack);
    // The clear band compresses well, so this makes sure the noise alone still takes the PNG past
    // its limit; otherwise the JPEG path would not be tested.
    ASSERT_GT (apt::png (busy).getSize(), agentpictures::maxPngBytes);
    const auto jpeg = agentpictures::prepareImage (busy, "busy", "busy");
    ASSERT_TRUE (jpeg.error.isEmpty()) << jpeg.error;
    EXPECT_EQ (jpeg.file.getFileName(), "busy-" + ms + ".jpg");
    const auto back = apt::decoded (jpeg.file);
    ASSERT_TRUE (back.isValid());
    // A point in the middle of the band that was transparent.
    const auto c = back.getPixelAt (150, 400);
    // JPEG is lossy, so black is checked as a small sum and not as exact zeros.
    EXPECT_LT (c.getRed() + c.getGreen() + c.getBlue(), 30) << c.toDisplayString (true).toStdString();
    EXPECT_TRUE (c.isOpaque());

    // The sentences.
    EXPECT_EQ (agentpictures::prepareFile (folder.getChildFile ("gone.png")).error, "gone.png is not there");
    const auto textFile = folder.getChildFile ("x.png");
    // The name says PNG but the contents are text: the contents decide whether it can be read.
    textFile.replaceWithText ("not a picture");
    EXPECT_EQ (agentpictures::prepareFile (textFile).error, "x.png is not a picture this computer can read");
    EXPECT_EQ (agentpictures::prepareImage ({}, "none", "none").error, "there was nothing to take a picture of");

    // Names: nothing legal left, a long name, and one name twice in one millisecond.
    for (const char* name : { "<>|?*", "    " })
        if (cache.deleteRecursively())
            EXPECT_EQ (agentpictures::prepareImage (apt::flat (4, 4, juce::Colours::red), name, "n").file.getFileName(),
                   "picture-" + ms + ".png") << name;

    // Emptied before the next name, so that an earlier file cannot add a number to it.
    cache.deleteRecursively();
    const juce::String longName ("a very long picture name that goes on and on past forty letters");
    // Spaces become dashes and the stem is cut at 40 characters; the clock and the extension come
    // on top of that.
    EXPECT_EQ (agentpictures::prepareImage (apt::flat (4, 4, juce::Colours::red), longName, "n").file.getFileName(),
               longName.replaceCharacter (' ', '-').substring (0, 40) + "-" + ms + ".png");

    cache.deleteRecursively();
    const auto first = agentpictures::prepareImage (apt::flat (4, 4, juce::Colours::red), "same", "n");
    // The first picture holds the plain name, so the second takes "_2" and does not overwrite it.
    const auto second = agentpictures::prepareImage (apt::flat (4, 4, juce::Colours::green), "same", "n");
    EXPECT_EQ (first.file.getFileName(), "same-" + ms + ".png");
    EXPECT_EQ (second.file.getFileName(), "same-" + ms + "_2.png");
}

TEST_F (DawAgentPictures, TwoThreadsPreparingOneNameInOneMillisecondGetTwoFiles)
{
    // Both threads read the same pinned time and so ask for the same file name. The clock is set
    // before they start and put back after they have joined.
    const apt::ScopedClock clock (apt::fixedMs);
    const auto red = apt::flat (300, 200, juce::Colours::red), green = apt::flat (300, 200, juce::Colours::green);

    // A clash depends on timing, so the race is run many times.
    for (int round = 0; round < 20; ++round)
    {
        // Frees the plain name again, so that both threads compete for it in each round.
        cache.deleteRecursively();
        agentpictures::Prepared a, b;
        std::thread ta ([&] { a = agentpictures::prepareImage (red, "race", "race"); });
        std::thread tb ([&] { b = agentpictures::prepareImage (green, "race", "race"); });
        // Both threads must be joined before a and b are read, as nothing else guards them.
        ta.join();
        tb.join();

        ASSERT_NE (a.file, b.file) << "round " << round;
        // Each file holds its own picture, not the other's.
        EXPECT_EQ (apt::decoded (a.file).getPixelAt (5, 5), juce::Colours::red);
        EXPECT_EQ (apt::decoded (b.file).getPixelAt (5, 5), juce::Colours::green);
    }
}

TEST_F (DawAgentPictures, TheCacheFolderTakesATrimmedAbsolutePathOnly)
{
    // The spaces around the path must be dropped, or it would not count as absolute.
    env->set (" " + cache.getFullPathName() + " ");
    EXPECT_EQ (agentpictures::cacheDir(), cache);

    // A relative path is not used; the default folder under the home takes its place.
    env->set ("relative/qp");
    EXPECT_EQ (agentpictures::cacheDir(), home().getChildFile (".cache/Quorvel/Pictures"));
}

TEST_F (DawAgentPictures, StoredPathsMovesPatternsAndThePictureTest)
{
    const auto chats = home().getChildFile ("Song/chats");
    const auto inside = chats.getChildFile ("attachments/a.png");
    // Creates the missing folders above the file too, so the attachments folder exists from here
    // on.
    inside.create();
    // This file is also under the home, so the chats folder must be tried before the "~" form. A
    // path in neither stays absolute.
    EXPECT_EQ (agentpictures::storedPath (inside, chats), "attachments/a.png");
    EXPECT_EQ (agentpictures::storedPath (home().getChildFile ("Pictures/b.png"), chats), "~/Pictures/b.png");
    EXPECT_EQ (agentpictures::storedPath (juce::File ("/opt/elsewhere/c.png"), chats), "/opt/elsewhere/c.png");

    // A picture already in the attachments stays; one from the cache moves under a free name.
    EXPECT_EQ (agentpictures::moveIntoAttachments (inside, chats), inside);
    EXPECT_TRUE (inside.existsAsFile());
    cache.createDirectory();
    const auto cached = cache.getChildFile ("a.png");
    cached.create();
    const auto moved = agentpictures::moveIntoAttachments (cached, chats);
    // The name a.png is taken in the attachments, so the number 2 is added to the stem.
    EXPECT_EQ (moved, chats.getChildFile ("attachments/a2.png"));
    // The picture is moved, not copied, so the cache no longer has it.
    EXPECT_FALSE (cached.exists());
    // A source that is not there gives an empty File, which callers can test for.
    EXPECT_EQ (agentpictures::moveIntoAttachments (cache.getChildFile ("gone.png"), chats), juce::File());

    const auto patterns = agentpictures::chooserPatterns();
    EXPECT_TRUE (patterns.startsWith ("*.png;*.jpg;*.jpeg"));
    EXPECT_TRUE (patterns.endsWith ("*.bmp"));
    EXPECT_EQ (juce::StringArray::fromTokens (patterns, ";", "").size(), 10);
    // Capitals in the extension make no difference.
    EXPECT_TRUE (agentpictures::looksLikePicture (juce::File ("/x/a.JPEG")));
    EXPECT_FALSE (agentpictures::looksLikePicture (juce::File ("/x/a.txt")));
}

TEST_F (DawAgentPictures, TrimmingKeepsTheNewestOfTheCachesOwnFilesAndNothingElseIsTouched)
{
    // The clock is pinned to the present, so that the ages set below are exact while prune runs.
    const auto now = juce::Time::currentTimeMillis();
    const apt::ScopedClock clock (now);
    constexpr juce::int64 day = 24 * 3600 * 1000;
    cache.createDirectory();

    auto make = [&] (const juce::String& name, juce::int64 modified)
    {
        auto f = cache.getChildFile (name);
        f.create();
        // A file just created carries the present time, so its age has to be set afterwards.
        f.setLastModificationTime (juce::Time (modified));
        return f;
    };

    // 350 young cache pictures: the 300 newest stay.
    for (int i = 0; i < 350; ++i)
        make ("pasted-" + juce::String (now - 1000000 - i * 1000) + (i % 2 ? ".png" : ".jpg"), now - (juce::int64) i * 60000);

    // The files are one minute apart and the oldest is under six hours old, so the count alone
    // decides which go.
    agentpictures::prune (cache);
    EXPECT_EQ (cache.getNumberOfChildFiles (juce::File::findFiles), 300);
    // Number 299 is the last of the 300 newest, and 300 is the first to go. Odd numbers were made
    // as .png and even ones as .jpg.
    EXPECT_TRUE (cache.getChildFile ("pasted-" + juce::String (now - 1000000 - 299 * 1000) + ".png").existsAsFile());
    EXPECT_FALSE (cache.getChildFile ("pasted-" + juce::String (now - 1000000 - 300 * 1000) + ".jpg").existsAsFile());

    // 10 with 3 of them 15 days old: 7 stay; the user's own files are never counted or touched.
    cache.deleteRecursively();
    // The folder went with its contents, and make needs it again.
    cache.createDirectory();

    // The first three are 15 days old and the rest only seconds. Number 4 has the "_2" ending, so
    // that form is counted as well.
    for (int i = 0; i < 10; ++i)
        make ("snapshot-window-" + juce::String (now - i) + (i == 4 ? "_2" : "") + ".png", i < 3 ? now - 15 * day : now - i * 1000);

    // Far older than the cache pictures that are dropped, but not named in the cache's form, so
    // prune must pass these over.
    const auto holiday = make ("holiday.png", now - 100 * day);
    const auto camera = make ("IMG_0001.jpg", now - 100 * day);
    const auto notes = make ("notes.jpg", now - 400 * day);
    const auto sub = cache.getChildFile ("kept");
    sub.createDirectory();
    // This one has the cache's form and is old, but it lies in a subfolder, where prune does not
    // look.
    const auto deep = sub.getChildFile ("pasted-" + juce::String (now) + ".png");
    deep.create();
    deep.setLastModificationTime (juce::Time (now - 100 * day));

    agentpictures::prune (cache);
    int cacheNamed = 0;

    // The user's files are in this folder too, so the count goes by the form of the name.
    for (const auto& f : cache.findChildFiles (juce::File::findFiles, false))
        cacheNamed += agentpictures::isCacheName (f.getFileName()) ? 1 : 0;

    // Of the ten, the three that are 15 days old are gone.
    EXPECT_EQ (cacheNamed, 7);
    for (const auto& f : { holiday, camera, notes, deep })
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();

    // The cache's own form.
    struct Case { const char* name; bool cached; };
    // The form is a stem, a dash, thirteen digits, an optional "_2" and .png or .jpg. The names
    // refused here have twelve digits, no such number, .jpeg, or nothing before the dash.
    const Case forms[] = { { "pasted-1765000000123.png", true }, { "Screen-Shot-1-1765000000123_2.jpg", true },
                           { "snapshot-window-1765000000123.jpg", true }, { "pasted-176500000012.png", false },
                           { "holiday.png", false }, { "IMG_0001.jpg", false }, { "pasted-1765000000123.jpeg", false },
                           { "-1765000000123.png", false } };

    for (const auto& f : forms)
        EXPECT_EQ (agentpictures::isCacheName (f.name), f.cached) << f.name;
}

//==============================================================================
class DawAgentPicturesClipboard : public DawAgentPictures
{
protected:
    void SetUp() override
    {
        DawAgentPictures::SetUp();
        // A reference to the shared seam, so setting its functions here changes what the code
        // under test reads.
        auto& seam = agentpictures::clipboardSeam();
        // Read at the time of the call, so a test can change what is offered from one case to the
        // next.
        seam.types = [this] { return offered; };
        // The type is looked up with count first, because operator[] would add an empty entry for
        // one that is missing.
        seam.data = [this] (const juce::String& type) { return data.count (type) != 0 ? data[type] : juce::MemoryBlock(); };
    }

    void TearDown() override
    {
        // The functions point at this fixture, so they are cleared before it is taken down.
        agentpictures::clipboardSeam() = {};
        DawAgentPictures::TearDown();
    }

    juce::StringArray offered;
    std::map<juce::String, juce::MemoryBlock> data;
};

TEST_F (DawAgentPicturesClipboard, FilesComeFirstThenTextThenPngBeforeTiff)
{
    const apt::ScopedClock clock (apt::fixedMs);
    const auto text = juce::MemoryBlock ("hello", 5);
    const auto pngBytes = apt::png (apt::flat (640, 480, juce::Colours::teal));
    auto folder = home().getChildFile ("shots");
    folder.createDirectory();
    const auto shot = folder.getChildFile ("Screen Shot 1.png");
    shot.replaceWithData (pngBytes.getData(), pngBytes.getSize());
    // A URI list has one entry to a line, ended by CR LF, with spaces written as %20. The second
    // entry is a text file, which must not come out as a picture.
    const auto uri = "file://" + shot.getFullPathName().replace (" ", "%20") + "\r\nfile:///tmp/notes.txt\r\n";
    const juce::MemoryBlock uriBytes (uri.toRawUTF8(), uri.getNumBytesAsUTF8());

    struct Case
    {
        const char* what;
        juce::StringArray types;
        bool has;
        juce::StringArray names;
    };
    // Text beside a TIFF counts as text, so there is no picture. A file wins over the text beside
    // it, and PNG is taken although TIFF is listed first.
    const Case cases[] = {
        { "text and TIFF", { "TARGETS", "UTF8_STRING", "image/tiff" }, false, {} },
        { "a file with text", { "text/uri-list", "UTF8_STRING" }, true, { "Screen-Shot-1-" + juce::String (apt::fixedMs) + ".png" } },
        { "PNG and TIFF", { "image/tiff", "image/png" }, true, { "pasted-" + juce::String (apt::fixedMs) + ".png" } },
        { "nothing", {}, false, {} },
    };

    for (const auto& c : cases)
    {
        // Under the pinned clock a file left from an earlier case would give the next one a "_2".
        cache.deleteRecursively();
        offered = c.types;
        // The bytes of all four types are there in every case, so what is offered decides the
        // outcome. The TIFF is four bytes with no image in them, so choosing it could not give the
        // picture expected.
        data = { { "UTF8_STRING", text }, { "image/tiff", juce::MemoryBlock ("II*\0", 4) }, { "image/png", pngBytes },
                 { "text/uri-list", uriBytes } };

        EXPECT_EQ (agentpictures::pasteboardHasPicture(), c.has) << c.what;
        const auto pasted = agentpictures::preparePasteboard();
        juce::StringArray names;

        for (const auto& p : pasted)
        {
            EXPECT_TRUE (p.error.isEmpty()) << c.what << ": " << p.error;
            names.add (p.file.getFileName());
        }

        // Compares the whole list, so a picture too many fails as well as one that is missing.
        EXPECT_EQ (names, c.names) << c.what;

        // Image data brings no file name, so it gets a general one. A pasted file keeps its own
        // name, spaces included, although its cache name has dashes.
        if (juce::String (c.what) == "PNG and TIFF")
            EXPECT_EQ (pasted.front().name, "pasted picture");
        if (juce::String (c.what) == "a file with text")
            EXPECT_EQ (pasted.front().name, "Screen Shot 1.png");
    }
}
