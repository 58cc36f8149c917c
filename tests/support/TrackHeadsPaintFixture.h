/*
 * Builds a `TrackHeadColumn` over an edit emptied of its audio tracks, so that a test decides on
 * the rows itself. A test collects specs from `addTrack`, hands them with lane heights to `make`,
 * then paints with `painted` or calls the mouse handlers through `press`, `drag` and `release`.
 * Those helpers dereference `column`, so `make` has to come first. `layout` is shared between the
 * fixture and the column, which is constructed from it.
 */
#pragma once

// A header column over a small edit for the painting and gesture tests: rows made from
// tracks with device chains, the callbacks recorded, synthetic mouse events.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/timeline/TrackHeadColumn.h"

#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/EditFixture.h"

namespace track_heads_paint
{
    namespace te = tracktion::engine;

    // Both points are in the coordinates of `c`, which stands as event component and originator
    // alike. The last argument is the "was dragged" flag: down (10, 10) with at (10, 14) counts as
    // a drag, equal points as a plain click.
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> at, juce::Point<int> down, juce::ModifierKeys mods = {},
                                     int clicks = 1)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at.toFloat(), mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                 down.toFloat(), now, clicks, at != down);
    }

    inline juce::ModifierKeys leftButton()   { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    inline juce::ModifierKeys rightButton()  { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }

    class HeadColumnTest : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            EditTest::SetUp();
            dawsession::registerNativeNodes (*engine);

            // The list is fetched anew on each pass, because deleting a track changes it.
            while (! te::getAudioTracks (*edit).isEmpty())
                edit->deleteTrack (te::getAudioTracks (*edit).getFirst());

            layout.lanesTop = 0;
            layout.lanesBottom = 1000;
        }

        void TearDown() override
        {
            // The column goes before the base fixture is torn down, as its specs refer to tracks
            // and chains of that edit.
            column.reset();
            EditTest::TearDown();
        }

        /** A track with a device chain, and its row ("bus:" names make group rows). */
        TrackHeadColumn::Spec addTrack (const juce::String& name, bool group = false, int depth = 0)
        {
            te::DeviceChainPlugin* chain = nullptr;
            auto* track = dawsession::addBlankAudioTrack (*edit, name, &chain);
            TrackHeadColumn::Spec spec;
            spec.track = track;
            spec.chain = chain;
            spec.id = name;
            // "bus:Drums" is shown as "Drums". A name without a colon gives an empty string here,
            // so the next line falls back to the whole name; the id keeps the prefix either way.
            spec.name = name.fromFirstOccurrenceOf (":", false, false);
            spec.name = spec.name.isEmpty() ? name : spec.name;
            spec.isGroup = group;
            spec.depth = depth;
            spec.colour = juce::Colour (0xff4a7bd0);
            return spec;
        }

        /** A column of the specs over lanes of the given heights (the last `pinned` pinned). */
        TrackHeadColumn& make (juce::Array<TrackHeadColumn::Spec> specs, std::vector<int> heights, int width = 200, int pinned = 0)
        {
            // The old column is gone before `layout` changes; a reference returned by an earlier
            // call is invalid from here on.
            column.reset();
            layout.heights = std::move (heights);
            layout.pinnedCount = pinned;
            column = std::make_unique<TrackHeadColumn> (std::move (specs), layout);
            column->setSize (width, layout.lanesBottom + layout.masterHeight + 30);
            return *column;
        }

        /** The column painted (with its children) into an image of its size. */
        juce::Image painted()
        {
            return column->createComponentSnapshot (column->getLocalBounds(), true, 1.0f);
        }

        void press (juce::Point<int> at, juce::ModifierKeys mods = leftButton(), int clicks = 1)
        {
            column->mouseDown (mouseAt (*column, at, at, mods, clicks));
        }

        void drag (juce::Point<int> from, juce::Point<int> to)
        {
            column->mouseDrag (mouseAt (*column, to, from, leftButton()));
        }

        void release (juce::Point<int> from, juce::Point<int> to)
        {
            // The release carries no button flag, whichever button was pressed.
            column->mouseUp (mouseAt (*column, to, from, {}));
        }

        LaneLayout layout;
        std::unique_ptr<TrackHeadColumn> column;
    };
}
