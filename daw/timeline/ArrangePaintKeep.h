#pragma once

// What the arrangement keeps between paints and hit tests, so that on a large edit they
// read neither every lane's track nor every clip again while nothing changed: the watch
// on the edit's tree that says when, the lane colours and the overview's spans.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/WavePaint.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/ClipIdentifiers.h"

#include <optional>
#include <utility>
#include <vector>

struct ArrangeView::PaintKeep
{
    /** Each lane's clip colour, read at `coloursRead` of the edit's look version. */
    juce::uint64 coloursRead = 0;
    std::vector<std::optional<juce::Colour>> colours;

    /** One lane's overview clips as merged pixel spans, and what they were made for. */
    struct Spans
    {
        juce::uint64 placesRead = 0;
        double span = 0.0;
        int width = -1, left = 0, right = 0;
        std::vector<std::pair<int, int>> runs;
    };
    std::vector<Spans> overview;

    /** The envelope masks of the last runs of narrow clips, by lane and first box. */
    struct RunMask
    {
        int lane = -1;
        const ArrangeView::ClipBox* first = nullptr;
        juce::uint64 used = 0;
        wavepaint::EnvelopeRun::Kept kept;
    };
    static constexpr std::size_t maxRunMasks = 32;
    std::vector<RunMask> runMasks;

    /** The slot of a run's mask: its own, else a new one, else the one used longest ago. */
    wavepaint::EnvelopeRun::Kept& runMask (int lane, const ArrangeView::ClipBox* first, juce::uint64 paint)
    {
        RunMask* slot = nullptr;

        for (auto& m : runMasks)
            if (m.lane == lane && m.first == first)
                slot = &m;

        if (slot == nullptr && runMasks.size() < maxRunMasks)
            slot = &runMasks.emplace_back();

        if (slot == nullptr)
        {
            slot = &runMasks.front();
            for (auto& m : runMasks)
                if (m.used < slot->used)
                    slot = &m;

            *slot = {};
        }

        slot->lane = lane;
        slot->first = first;
        slot->used = paint;
        return slot->kept;
    }
};

/** A narrow box's waveform segments and gain as the last paint found them, and what they
    were found for. */
struct ArrangeView::ClipBox::KeptWave
{
    juce::uint64 look = 0, places = 0;
    double length = 0.0, viewStart = 0.0, zoom = 0.0, thumbLength = 0.0;
    int width = 0;
    juce::Rectangle<int> band;
    float gain = 1.0f;
    std::vector<ArrangeView::WaveSegment> segments;
};

struct ArrangeView::EditLengthWatch : private juce::ValueTree::Listener
{
    explicit EditLengthWatch (tracktion::engine::Edit& e) : edit (e), root (e.state) { root.addListener (this); }
    ~EditLengthWatch() override { root.removeListener (this); }

    double length()
    {
        if (stale)
        {
            cached = edit.getLength().inSeconds();
            stale = false;
        }

        return cached;
    }

    tracktion::engine::Edit& edit;
    juce::ValueTree root;
    bool stale = true;
    double cached = 0.0;
    /** Moves on whenever a clip's start, length or take rows may have changed (never 0). */
    juce::uint64 placesVersion = 1;
    /** Moves on with any other change of the tree (names, colours, routing, the order of
        tracks): what the lanes look like may have changed (never 0). */
    juce::uint64 lookVersion = 1;

private:
    void moved()
    {
        stale = true;
        ++placesVersion;
        ++lookVersion;
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
    {
        if (id == tracktion::engine::IDs::start || id == tracktion::engine::IDs::length)
        {
            stale = true;
            ++placesVersion;
        }
        else if (id == tracktion::engine::IDs::showingTakes)
        {
            ++placesVersion;
        }
        else
        {
            ++lookVersion;
        }
    }

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override           { moved(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override    { moved(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override            { ++lookVersion; }
    void valueTreeParentChanged (juce::ValueTree&) override                          {}
    void valueTreeRedirected (juce::ValueTree&) override                             { moved(); }
};
