#pragma once

#include "daw/devices/ChainBandHistory.h"
#include "daw/devices/ChainDifferences.h"
#include "daw/devices/ChainMeterFeed.h"
#include "daw/devices/ChannelDelayLine.h"
#include "daw/devices/DeviceChain.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/Plugin.h"
#include "engine/model/tempo/InternalTempoSequence.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <functional>
#include <limits>
#include <vector>
#include <memory>
#include <optional>

namespace tracktion::engine
{
    class VolumeAndPanPlugin;

    /** The device-chain plug-in: one sits first on every audio track and on the master and
        carries the track's built-in device chain. Its stored state (chain, lanes,
        modulators) lives in its tree and survives load and save untouched; its chain
        engine (`DeviceChain`) runs the devices on the track's audio, in the chain's
        order. */
    class DeviceChainPlugin : public Plugin
    {
    public:
        explicit DeviceChainPlugin (PluginCreationInfo);
        ~DeviceChainPlugin() override;

        static constexpr const char* xmlTypeName = "pelvaronChain";

        juce::String getName() const override                   { return "Pelvaron Chain"; }
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override        { return getName(); }
        juce::String getShortName (int) override                { return getName(); }

        /** The gain the aux sends after this plug-in apply on top of their own: the inverse
            of the chain's stem gain, updated every block. Shared so that a send can hold it
            past the plug-in's lifetime. */
        std::shared_ptr<std::atomic<float>> sendGainTrim = std::make_shared<std::atomic<float>> (1.0f);

        /** The automatable parameter bound to a live target of the chain ("eq#0.gain_db"),
            made when it does not exist yet; null for a text that names no live target. */
        AutomatableParameter::Ptr scalarParamFor (const juce::String& target);

        //==============================================================================
        // The stored chain description (entries, rides ...). Until the chain engine
        // arrives the plug-in only keeps what was set and answers from it.

        /** Takes a deep copy of the description (duck hits dropped, "eq_law" 2) and hands it
            to the chain engine while prepared; stores nothing and makes no undo step. */
        void setChain (const juce::var& chain);
        /** setChain without a word to the hooks: for a passing state that is taken back
            before it matters to anyone else (the measure's cut at the master's limiter), so
            that what the hooks report stays the net change. */
        void setChainUnreported (const juce::var& chain);
        /** Writes the live chain into the stored "pelChain" as one line of JSON. */
        void flushPluginStateToValueTree() override;
        /** A deep copy of the chain description in force (the engine's last applied chain
            before one is taken): changing it changes nothing until it is passed back. */
        juce::var getChainVar() const;

        /** The "gain_db" of the first "gain" entry, 0 when there is none. */
        float getStemGainDb() const;
        /** The number of entries whose type is neither empty nor "gain". */
        int getChainEntryCount() const;
        /** One object per entry other than "gain", in chain order: its type, occurrence,
            enabled state and levels (-120 dB while nothing is metered). */
        juce::var getDeviceLevelsVar() const;
        /** The track delay in milliseconds ("trackDelayMs"), 0 when absent. */
        double getTrackDelayMs() const;

        // Stem width, EQ-bank runs and the lanes as data (DeviceChainPluginStem.cpp)

        /** The effective width: the "width" (default 1) of the first "width" entry while it
            is enabled, else 1; 1 without a width entry. */
        float getStemWidth() const;
        /** The "enabled" (default true) of the first width entry; true without one. */
        bool isStemWidthOn() const;
        /** The "width" (default 1) the first width entry holds, enabled or not; 1 without one. */
        float getStemWidthSet() const;
        /** How many times, walking the entries in order, an EQ-family entry ("eq", "tilt",
            "match_eq") starts a new EQ bank: consecutive EQ-family entries of the same part
            share one bank, anything between them starts another. Entries past the 128th
            are not counted. */
        int eqRunCount() const;
        /** The live targets whose automation is held by hand right now, copied under the
            lane lock. */
        juce::StringArray overriddenTargets() const;
        /** Marks a live target as held by hand (true) or playing its lane again (false). */
        void setTargetOverridden (const juce::String& target, bool isOverridden)  { setOverride (target, isOverridden); }

        //==============================================================================
        // Hooks the session window fills. setChain reports through them what a new chain
        // description changed; the parameter-change hook being set marks the plug-in wired.

        /** A device parameter changed: device type, occurrence, parameter key, value. */
        std::function<void (const juce::String&, int, const juce::String&, double)> onParameterChange;
        /** The chain's fader level ("gain_db" of its gain entry) changed. */
        std::function<void (float)> onLevelChange;
        /** Devices were added, removed, switched or reordered. */
        std::function<void (const ChainStructureDiff&)> onChainStructure;

        bool isWired() const noexcept                           { return onParameterChange != nullptr; }

        /** While one is alive, setChain reports nothing through the three hooks above: a
            chain view reports its own edits itself, once. Holds nest. */
        struct ChainReportHold
        {
            explicit ChainReportHold (DeviceChainPlugin& p) : plugin (p)  { ++plugin.chainReportHolds; }
            ~ChainReportHold()                                              { --plugin.chainReportHolds; }
            DeviceChainPlugin& plugin;
            JUCE_DECLARE_NON_COPYABLE (ChainReportHold)
        };
        int chainReportHolds = 0;

        /** The stem the chain's ducking or auto-filter device takes as key input
            ("key_stem_id"); empty when it has none. */
        juce::String getTriggerStemId() const;

        /** With a track: stores it as the sidechain source (when it changed) and guesses
            the routing when the plug-in has no wires yet; with none: clears the source. */
        void setSidechainSource (Track* track);
        bool hasSidechainSource() const                         { return getSidechainSourceID().isValid(); }

        /** The automation lanes and modulators whose control no longer exists after the
            devices were re-fitted, as "target" texts; filled while the state is read. */
        juce::StringArray droppedRides;

        // Edits of the stored chain, the channel's delay and level, its parts after hosted
        // plug-ins, lanes and modulators (DeviceChainPluginEdits.cpp)

        /** Applies the description and records the change of "pelChain" as one undo step. */
        void setChainStep (const juce::var& chain);
        /** Writes the description as JSON into "pelChain" without undo (removes it when none). */
        void syncChainProperty();
        /** The followed plug-in ids of the parts after the head (at most 15, in list order);
            re-applied only when they differ. */
        void setChainParts (const juce::StringArray& parts);
        juce::StringArray getChainParts() const                 { return chainParts; }
        /** The user delay in milliseconds ("trackDelayMs", -200 … 200, two decimals; removed
            near 0), recorded in the undo manager; a value that is not finite changes nothing. */
        void setTrackDelayMs (double ms, juce::UndoManager* um);
        /** Sets the "gain_db" of the chain's first "gain" entry (one is put first when
            missing) and hands the chain over; stores nothing. */
        void setStemGainDb (float gainDb);
        /** The stem level before the last change made by setStemGainDb. */
        float stemGainBeforeDb = 0.0f;

        /** The delay the plug-in applies to its output, in milliseconds (0 … 800); written
            by the channel-delay pass, read by the audio thread. Never saved. */
        void applyTrackDelay (double ms)                        { delayLine.setDelayMs (ms); }
        double getAppliedDelayMs() const noexcept               { return delayLine.getDelayMs(); }

        void initialise (const PluginInitialisationInfo&) override;
        void deinitialise() override;
        void applyToBuffer (const PluginRenderContext&) override;
        void valueTreeChanged() override;

        //==============================================================================
        // Automation lanes (ChainAutomation.cpp): one list of points per live target, kept
        // in "pelAutomation" and played once per block; changed under the lane lock.

        /** One lane point: time in seconds, value in the parameter's own units, and the bend
            (-1 … 1, 0 straight) of the segment it starts. */
        struct Point
        {
            double time = 0.0;
            float value = 0.0f;
            float curve = 0.0f;
        };

        struct Lane
        {
            juce::String param;
            std::vector<Point> points;
        };

        /** How writeAutomation merges new points into a lane. */
        enum class LaneWrite { wholeLane = 0, stretch = 1, merge = 2 };

        /** Writes points ([{"t_s", "value", "curve"}]) into the target's lane; false (and
            nothing written) for a text that names no live target. Points whose time, value
            or curve is not finite, or whose value is beyond float range, are left out. */
        bool writeAutomation (const juce::String& target, const juce::var& points, LaneWrite mode,
                              int* replaced, bool commit);
        /** Writes the lanes into "pelAutomation" as one line (removed when there are none). */
        void commitLanesToState (bool undoable);
        /** Every lane in the stored form, all points. */
        juce::var serializeLanesUncapped() const;
        /** The lanes whose target `keep` accepts, in the stored form, all points. */
        juce::var serializeLanesUncapped (const std::function<bool (const juce::String& target)>& keep) const;
        /** Re-keys lanes: each lane's target becomes what `to` answers for it (the same text
            leaves the lane, an empty one drops it); the points stay as they are. No commit,
            no chain re-apply. Answers how many lanes were re-keyed or dropped. */
        int retargetLanes (const std::function<juce::String (const juce::String& target)>& to);
        /** Keeps the texts of the lanes' points between commits (ChainLaneTexts.h). */
        struct LaneTexts;
        /** While one lives, the lane commits asked for wait: when the last one goes, the lanes
            are stored once (undoably when any of the commits was), so an edit made of several
            lane steps writes "pelAutomation" once. Message thread. */
        class LaneCommitHold
        {
        public:
            explicit LaneCommitHold (DeviceChainPlugin&);
            ~LaneCommitHold();

        private:
            DeviceChainPlugin& plugin;
            JUCE_DECLARE_NON_COPYABLE (LaneCommitHold)
        };
        /** The lanes as the agent reads them: {"param", "device": true, "num_points",
            "points": the first 32 as {"t_s", "value", "curve" only when not 0}}. */
        juce::var getAutomationLanesVar() const;
        /** A lane of the live target ("gain.gain_db") holds points. */
        bool laneHasPoints (const juce::String& target) const;
        /** A copy of the first lane of the target (empty when none). */
        std::vector<Point> lanePoints (const juce::String& target) const;
        /** The target of every lane, in lane order (taken under the lane lock). */
        juce::StringArray laneTargets() const;
        /** Removes the target's lanes (every lane for an empty target), re-applies the chain
            and stores the lanes as one undo step. */
        void clearAutomation (const juce::String& target);
        /** Sets the curve of one point of the target's lane; false for no such point. */
        bool setLaneCurve (const juce::String& target, int index, float curve);
        /** Replaces every lane from the stored form; no commit, no chain re-apply. */
        void setAutomationFromVar (const juce::var& lanes);
        /** The value the target's lane plays at a time; false while no lane plays it. */
        bool playedLaneValue (const juce::String& target, double t, float& out) const;
        /** The value law between two points (the engine's curve law). */
        static float segmentValue (double t, double t0, float a, float c, double t1, float b);

        /** The lanes as they are now (a copy). */
        std::vector<Lane> getLanes() const;
        /** Replaces the lanes and stores them as one undo step. */
        void setLanes (std::vector<Lane>);

        /** One lane's share of a copied time region: points relative to the region start. */
        struct LaneSlice
        {
            juce::String param;
            std::vector<Point> points;
            float startValue = 0.0f, endValue = 0.0f;
        };

        // Time-region operations on every lane (ChainLaneRegions.cpp); each one that
        // changes something is one undo step of "pelAutomation".

        /** The slices of [a, b) of every lane that has points there. */
        std::vector<LaneSlice> copyRegionOfAutoLanes (double a, double b) const;
        /** Opens `length` of space at `at` in every lane, then writes the slices into it. */
        bool openAndPasteAutoLanes (const std::vector<LaneSlice>&, double at, double length);
        /** Repeats [a, b) of every lane right after b, moving later points on. */
        bool duplicateRegionInAutoLanes (double a, double b);
        /** Cuts [a, b) out of every lane and closes the gap. */
        bool removeRegionFromAutoLanes (double a, double b);
        /** Moves every lane point at or after `at` (1 ns tolerance) later by `length`;
            true when a point moved (the lanes are then committed). */
        bool insertSpaceIntoAutoLanes (double at, double length);

        /** The value a list of points plays at a time (the first point's value before it,
            the last one's after it; `fallback` without points). */
        static float laneValueAt (const std::vector<Point>&, double time, float fallback) noexcept;
        /** Replaces a bent segment that x cuts by straight pieces through x; false when
            nothing was inserted. */
        static bool straightenAt (std::vector<Point>& points, double x);

        /** The points that replace a bent segment [t0, t1] cut at t: the straight pieces of
            [t0, t], the point at t, the straight pieces of [t, t1], each with curve 0. */
        static std::vector<Point> straightenedSegment (const std::function<float (double)>& valueAt,
                                                        double t0, double t, double t1, float tolerance);
        /** The midpoints that follow a bent interval [a, b] within the tolerance, by
            recursive halving (from depth 2 a chord close enough stops it; at most depth 5,
            never below 2 ms). */
        static void straightPieces (const std::function<float (double)>& valueAt, double a, double b,
                                    float tolerance, int depth, std::vector<Point>& out);

        /** The points a region [start, end) writes when it is repeated right after itself:
            its closing value held up to the copy, the opening value, the region's points
            moved by its length and the closing value at the copy's end. Empty when the
            region holds no point. */
        static std::vector<Point> repeatOfRegion (const std::vector<Point>& points, double start, double end,
                                                  float valueAtStart, float valueAtEnd);
        /** The points a copied region (times relative to its start) writes when pasted at
            `at` into `length` of opened space: the old value held up to 1 ms before the
            paste (when the target had points and nothing is there), the opening value, the
            region's points, the closing value, and the old value again at the end when
            nothing is there. */
        static std::vector<Point> pasteOfRegion (const std::vector<Point>& region, float valueAtStart, float valueAtEnd,
                                                 double at, double length, bool hadPoints, float valueAtPaste,
                                                 bool freeBefore, bool freeAtEnd);

        /** Guards the lanes, modulators and overrides against the audio thread. */
        juce::SpinLock laneLock;

        //==============================================================================
        // Rides (ChainRides.cpp): a hand move recorded into a lane while the transport plays.

        struct RideState
        {
            std::vector<Point> before;
            double cursor = 0.0, startTime = 0.0;
            float value = 0.0f;
            bool active = false;
            std::optional<float> restValue;
        };

        /** Starts a ride of the target at t; false for a text that names no live target. */
        bool beginRide (const juce::String& target, double t, float value, std::optional<float> restValue);
        /** The hand's next position. */
        void ridePoint (const juce::String& target, double t, float value);
        /** Ends the ride at t, gliding back to what the lane held over glideS seconds; the
            whole ride is one undo step. */
        void endRide (const juce::String& target, double t, double glideS, bool returnToRest);
        /** A ride of the target began and has not ended. */
        bool isRiding (const juce::String& target) const
        {
            const auto found = rides.find (target);
            return found != rides.end() && found->second.active;
        }

        //==============================================================================
        // Modulators (ChainModulators.cpp): LFO, envelope follower, random and step.

        struct Modifier
        {
            juce::String target;
            int type = 0, shape = 0;
            bool sync = false;
            double rateHz = 1.0, rateBeats = 1.0, depth = 0.0, center = 0.0, phase = 0.0,
                   attackMs = 10.0, releaseMs = 200.0;
            int seed = 1;
            bool smooth = false;
            std::vector<float> steps;
            double envLevel = 0.0;
        };

        /** Creates or updates the target's modulator from a spec and stores the modulators. */
        bool addModifier (const juce::var& spec);
        /** Removes the target's modulators (all for an empty target), re-applies the chain
            and stores. */
        void clearModifier (const juce::String& target);
        /** Writes the modulators into "pelModifiers" (removed when there are none), undoable. */
        void commitModifiersToState();
        /** The modulators in their stored form. */
        juce::var getModifiersVar() const;
        /** Replaces every modulator from the stored form; no commit. */
        void setModifiersFromVar (const juce::var& modifiers);
        static int parseModType (const juce::var&);
        static int parseShapeVar (const juce::var&);
        /** One block's value of a modulator (its follower state moves on). Audio thread. */
        static float evalModifier (Modifier&, double t, double beats, float envInput, double dt) noexcept;
        /** The modulators now (a copy). */
        std::vector<Modifier> getModifiers() const;

        //==============================================================================
        // Channel controls for the channel commands (DeviceChainPluginChannel.cpp): the
        // width and fader go into the description, which the chain engine plays.

        /** What setting the width did: switched the width device on, overrode a width lane. */
        struct StemWidthChange
        {
            bool switchedOn = false, overrodeLane = false;
        };
        /** Writes the width into the first width entry (appended last when missing; a
            switched-off one that says so is switched on, reported through enabledChanged)
            and hands the chain over; answers what drove the width before ("modulator",
            "macro", "lane" or empty). */
        juce::String setStemWidthValue (float width, bool* enabledChanged);
        /** setStemWidthValue, then the hand's move applied to whatever drives the width. */
        juce::String setStemWidth (float width, bool* enabledChanged);
        /** setStemWidth (0 … 2) with what it did as flags. */
        StemWidthChange setStemWidth (float width);
        /** The fader was set by hand: a fader lane with points is overridden until automation
            is re-enabled. */
        void faderMovedByHand();
        /** Whether the fader's lane is overridden: the level set by hand holds, not the lane's. */
        bool faderLaneOverridden() const;
        /** drivenBy for a whole target text ("width.width", "comp#1.ratio"). */
        juce::String drivenBy (const juce::String& target) const;
        /** The newest rows (at most maxRows) of a tap's band history, oldest first, read from
            the meters' own history: tap 0 is the chain's output, taps 1 … 4 its first four
            spectrogram devices. */
        std::vector<ChainBandRow> readBandHistory (int tap, int maxRows) const;

        // (end of channel controls)

        //==============================================================================
        // Device scalar parameters and the hand-over between the sources that drive a
        // parameter (ChainScalarParams.cpp, ChainScalarParams.h).

        class DeviceScalarParameter;

        /** Installed by the window that owns the track: a fader level set through the
            fader's scalar parameter. */
        std::function<void (float)> onScalarGainChange;

        /** Makes the parameters of every target that has an assignment row; a macro-assigned
            one is seated at its range start. */
        void restoreAssignedScalarParams();
        /** Stores the lanes and re-applies the chain after engine-driven changes. */
        void flushScalarStateNow();
        /** Writes one field of the stored entry a target names; with apply, setChain. */
        void writeChainField (const juce::String& target, double value, bool apply);
        /** What drives a device parameter now: "macro", "modulator", "lane" or empty (the
            hand); targetOut is the target text that source uses. */
        juce::String drivenBy (const juce::String& type, int occ, const juce::String& param, juce::String& targetOut) const;
        /** Applies a hand edit to the source that drives the parameter; answers drivenBy's word. */
        juce::String handOnParam (const juce::String& type, int occ, const juce::String& param, double value, bool commit);
        void setOverride (const juce::String& target, bool on);
        void clearOverrides();
        /** The track's engine parameters that a target of the list names ("pan",
            "post_volume", "send:<return>") are held by hand while it lists them, and follow
            their lanes again once it does not. */
        void holdEngineLanes();
        /** The message thread's id, taken once at the first call (null for good when no
            message manager exists then). */
        static juce::Thread::ThreadID messageThreadIdOnce();
        static bool isMessageThreadNow();
        /** The parameters the audio path sees, in creation order (at most 64). */
        int getScalarParamCount() const noexcept                { return scalarParamCount.load (std::memory_order_acquire); }
        /** Asks for the lanes to be stored as an undoable change 200 ms from now (a hand
            edit of a lane, coalesced over a gesture); flushScalarStateNow stores it at once. */
        void deferUndoableLaneStore();
        /** A flush of engine-driven changes is waiting. */
        bool isScalarFlushPending() const noexcept              { return scalarStateDirty; }
        /** One tick of the 33 ms timer: drain the audio thread's writes, flush when due. */
        void scalarTimerTick();

        //==============================================================================
        // Tempo changes: the lanes keep their beat positions (ChainAutomation.cpp).
        void saveOwnTimesForTempoChange (TempoSequence&) override;
        void remapOwnTimesAfterTempoChange (TempoSequence&) override;

        //==============================================================================
        // Conversions of older stored chains, lanes and modulators (LegacyConversions.cpp),
        // run once while the plug-in is made.
        static void convertLegacyEq (juce::var& chain);
        static void convertLegacyClip (juce::var& chain);
        static void convertLegacyOtt (juce::var& chain);
        static void convertLegacyDuck (juce::var& chain);
        static std::vector<int> convertLegacyDynamics (juce::var& chain);
        static std::vector<int> convertLegacyStereo (juce::var& chain);
        static std::vector<int> convertLegacyChorus (juce::var& chain);
        static void convertLegacyRows (juce::var& rows, const char* targetKey, bool modulators, const juce::var& chain,
                                       bool legacyEqLaw, const std::vector<int>& dynamicEqs,
                                       const std::vector<int>& utilityMap, const std::vector<int>& choruses);

    private:
        std::vector<Lane> lanes, savedLanes;
        std::vector<std::vector<double>> savedLaneBeats;
        std::vector<Modifier> modifiers;
        std::map<juce::String, RideState> rides;
        juce::StringArray overrides;

        std::array<DeviceScalarParameter*, 64> scalarParams {};
        std::atomic<int> scalarParamCount { 0 };
        bool scalarStateDirty = false, scalarFlushUndoable = false;
        juce::uint32 scalarFlushAtMs = 0;
        std::unique_ptr<juce::Timer> scalarTimer;
        void startScalarTimer();
        /** The chain loaded at construction, legacy forms converted; lanes and modulators
            read after it (constructor steps 2 to 5). */
        void loadStoredLanesAndModifiers (const juce::var& convertedChain, bool legacyEqLaw, const std::vector<int>& dynamicEqs,
                                          const std::vector<int>& utilityMap, const std::vector<int>& choruses);
        /** Lane evaluation helpers of the block frame. */
        double beatsAt (double t) noexcept;

    private:
        juce::var chainVar;
        juce::StringArray chainParts;
        /** The stored chain text last seen, so that only a change of it (an undo or redo of
            a chain step) brings the description back from the state. */
        juce::String storedChainText { state.getProperty ("pelChain").toString() };
        ChannelDelayLine delayLine;
        juce::Array<juce::var> chainEntries() const;
        void reportChainChange (const juce::var& before, const juce::var& after);


        //==============================================================================
        // The block frame (DeviceChainPluginProcess.cpp): lanes, then the chain engine run
        // in chunks of its prepared size, the send trim, the track delay, the master's guard
        // against non-finite samples, the meters' intake and the post-fader power; latency,
        // tail and the channel names; the later parts of the chain run for the tails.
    public:
        /** The sidechain inputs after the engine's own: "Sidechain L" and "Sidechain R". */
        void getChannelNames (juce::StringArray* ins, juce::StringArray* outs) override;
        /** The latency of the chain's first part (the one before any hosted plug-in). */
        double getLatencySeconds() override;
        /** The chain's tail in seconds: worked out when the engine's state lock is free at
            once, else the last figure worked out. */
        double getTailLength() const override;
        /** The longer of the tail last worked out on the message thread and the one the
            engine worked out when it took its current state (audio thread). */
        double getKnownTailLength() const noexcept override
        {
            return std::max (Plugin::getKnownTailLength(), monitor.tailSeconds.load (std::memory_order_relaxed));
        }

        /** Runs part `part` (1 … 15) of the chain over a tail's block, with the sidechain the
            head's block held when it had the same length. Audio thread. */
        void processTail (const PluginRenderContext&, int part) noexcept;

        /** Where each processed block goes to be metered: the block (one or two channels)
            and the gains of the left and right meters (0 for a track that is not heard).
            The meter feed installs itself here; null while there is none. Audio thread. */
        struct MeterIntake
        {
            virtual ~MeterIntake() = default;
            virtual void pushBlock (const juce::AudioBuffer<float>& block, float gainLeft, float gainRight) noexcept = 0;
        };
        std::atomic<MeterIntake*> meterIntake { nullptr };

        /** The chain engine the plug-in runs. */
        DeviceChain& getMonitor() noexcept                     { return monitor; }
        const DeviceChain& getMonitor() const noexcept         { return monitor; }
        /** True between initialise and deinitialise. */
        bool isPrepared() const noexcept                        { return prepared.load(); }
        /** Blocks whose lane evaluation was skipped because the lane lock was held. */
        int getLaneLockMisses() const noexcept                  { return laneLockMisses.load(); }
        /** The smoothed post-fader power, left plus right mean square (time constant 0.3 s). */
        float getPostFaderPower() const noexcept                { return postFaderPower.load(); }
        /** The sidechain samples the last tail block handed to the chain (0 when none). */
        int getLastTailKeySamples() const noexcept              { return lastTailKeySamples.load(); }
        /** The ring of the track delay (tests plant samples in it). */
        ChannelDelayLine& getTrackDelayLine() noexcept          { return delayLine; }

    private:
        DeviceChain monitor;
        std::atomic<bool> prepared { false };
        bool isMaster = false;
        Plugin::Ptr volumePluginRef;
        VolumeAndPanPlugin* volumePlugin = nullptr;
        Track* ownerTrack = nullptr;
        std::atomic<int> laneLockMisses { 0 };
        double tempoBpm = 120.0;
        std::unique_ptr<TempoSequencePosition> tempoCursor;
        juce::AudioBuffer<float> sidechainHold;
        int sidechainHoldSamples = 0;
        std::atomic<int> lastTailKeySamples { 0 };
        double powerSampleRate = 0.0, msLeft = 0.0, msRight = 0.0;
        std::atomic<float> postFaderPower { 0.0f };
        /** The fader's left and right gains for the position, pan and law they were made of. */
        struct FaderGains
        {
            float position = std::numeric_limits<float>::quiet_NaN(), pan = 0.0f;
            PanLaw law = PanLaw::balance;
            PanGains gains;
        };
        FaderGains faderGains;
        /** The post-fader power's decay over a block of powerBlock samples. */
        double powerDecay = 0.0;
        int powerBlock = -1;

        void playLanes (double time) noexcept;
        /** The block's modulators and the audio-thread writes of device scalar parameters
            not yet applied; nothing while the plug-in has neither (first forms, filled by the
            modulators and scalar parameters). Called under the lane lock / after it. */
        void playModulators (double time, const juce::AudioBuffer<float>& block) noexcept;
        void applyPendingScalarWrites() noexcept;
        void runChunks (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain,
                        std::int64_t samplePos, bool isPlaying, int part, float* largestGain) noexcept;
        void keepSidechainForTails (const juce::AudioBuffer<float>* sidechain, int numSamples) noexcept;
        void writeHostPosition (std::int64_t startSample, int numSamples) noexcept;
        static void writeHostPositionOf (void* plugin, std::int64_t startSample, int numSamples) noexcept;
        /** `sums`, when given, are the block's sums of squares (left, right) worked out already. */
        void addPostFaderPower (const juce::AudioBuffer<float>& main, float gainLeft, float gainRight,
                                const double* sums = nullptr) noexcept;
        std::int64_t blockSamplePosition (const PluginRenderContext&) const noexcept;


        //==============================================================================
        // Chain storage and undo steps (DeviceChainPluginStorage.cpp), the meter feed
        // (DeviceChainPluginMeters.cpp) and the device levels (DeviceLevels.cpp).
    public:
        static const juce::Identifier& chainProp();
        static const juce::Identifier& eqLawProp();
        static const juce::Identifier& autoProp();
        static const juce::Identifier& modProp();

        /** What an undo or redo changed in the chain: each numeric parameter (type,
            occurrence, key, value), and the structure. Called only while undo or redo
            rebuilds the chain; installed by the session window. */
        std::function<void (const juce::String&, int, const juce::String&, double)> onUndoParamChange;
        std::function<void (const ChainStructureDiff&)> onUndoStructureChange;

        /** syncChainProperty, setChain, commitChainUndoable, in this order. */
        void setChainUndoable (const juce::var& chain);
        /** Stores the live chain in "pelChain" as one undo step when its text changes. */
        void commitChainUndoable();
        /** The text "pelChain" would hold for the live chain: one line, at most 15 decimals,
            without the audition flags and duck hits of any entry or return entry. */
        juce::String storedChainJson() const;
        /** Remembers the stored text as last seen. */
        void rememberChainProp();
        /** The description handed to the engine: the live chain, with the held duck hits on
            the track ducks keyed by their stem. */
        juce::var chainToPlay() const;
        /** After lanes went or changed: the live values go back to what the chain holds (an
            empty chain's for a track without one), since no lane moves them any more. */
        void settleLiveValuesToChain();
        /** A fingerprint of the engine's 16 part latencies. */
        std::int64_t latencySignature() const;
        /** The stored value of a live parameter target ("comp#1.threshold_db"); empty when
            the device or the key is missing. */
        std::optional<float> entryField (const juce::String& target) const;
        /** The number of top-level entries of the type. */
        static int chainTypeCount (const juce::var& chain, const juce::String& type);

        /** Re-read one stored property after a change from outside (undo, redo, restore). */
        void rebuildChainFromState();
        void rebuildLanesFromState();
        void rebuildModifiersFromState();

        /** The chain to take when an undo or redo changes "pelChain": the step's target merged
            with the parameters moved live since (live = the chain in force, target = the
            chain written, from = the text the step leaves, or null). */
        juce::var rebaseUndoOntoLive (const juce::var& live, const juce::var& target, const juce::String* from) const;

        /** One chain edit as an undo step: the stored text before and after. Holds the state
            tree, not the plug-in, so it outlives a rebuilt plug-in object. */
        class ChainStepAction : public juce::UndoableAction
        {
        public:
            ChainStepAction (juce::ValueTree stateTree, juce::String beforeText, juce::String afterText);
            bool perform() override                 { write (after, before); return true; }
            bool undo() override                    { write (before, after); return true; }
            int getSizeInUnits() override           { return 10; }

            /** While a step writes: the text being replaced; null otherwise. */
            static const juce::String*& movingFrom();

            juce::ValueTree state;
            juce::String before, after;

        private:
            void write (const juce::String& text, const juce::String& other);
        };

        /** True while the plug-in writes its own state (its listener ignores the echo). */
        bool writingOwnState = false;
        /** A live gesture has stored its starting chain and not yet committed its step. */
        bool liveStepOpen = false;

        /** Duck hits held for the track ducks keyed by `duckHitsStem`. */
        bool duckHitsHeld = false;
        juce::String duckHitsStem;
        juce::var duckHitsS, duckHitsQ;

        // Key stems and trigger tracks of the duck and the auto filter (DeviceChainPluginKeys.cpp).
        // A track has one trigger: its duck and auto-filter entries never listen to two stems.

        /** Removes "hits_s" and "hits_q" from every top-level entry that has "hits_s". */
        static void stripDuckHits (const juce::var& chain);
        /** A "duck" whose "trigger" is the text "track" or, when not text, reads as 1. */
        static bool isTrackDuck (const juce::var& entry);
        /** The key of the first enabled track-triggered duck with a key; empty otherwise. */
        juce::String trackDuckTrigger() const;
        /** Some entry is of the type. */
        bool hasDevice (const juce::String& type) const;
        /** The key of the first duck or auto filter, not of `type`, keyed to a stem other than
            `stem` (its type into `otherType`); empty when there is none or `stem` is empty. */
        juce::String triggerConflict (const juce::String& type, const juce::String& stem, juce::String& otherType) const;
        bool setDuckKeyStemId (const juce::String& stem);
        /** Keys every entry of the type to the stem (a keyed duck becomes track-triggered) as one
            undo step; false when the plug-in has no chain or no such entry. */
        bool setKeyStemId (const juce::String& type, const juce::String& stem);
        /** Holds captured hits for the track ducks keyed to `stem` (hits that are no array clear
            them) and plays them at once while prepared. */
        void setDuckHits (const juce::String& stem, const juce::var& hitsS, const juce::var& hitsQ);
        /** Lets go of held hits, if any, and plays the chain without them. */
        void dropDuckHits();
        /** Takes the hits a chain description carries on its first track duck with a
            "hits_s" array; clears held hits when it has track ducks but none carries hits;
            changes nothing for a chain without track ducks. Called before `setChain`. */
        void takeDuckHitsFrom (const juce::var& chain);
        bool holdsDuckHits() const noexcept                     { return duckHitsHeld; }
        const juce::String& duckHitsKey() const noexcept        { return duckHitsStem; }

        // Meters: the audio thread hands each block to the feed (through meterIntake), the
        // one "daw-meter-feed" thread runs the meters.
        using MeterFeed = ChainMeterFeed;
        using MeterDrain = ChainMeterDrain;

        /** Message thread, from initialise: sizes and registers the feed for this rate and
            block size, with the chain engine's taps. */
        void startMeterFeed (double sampleRate, int blockSize);
        /** Message thread, from deinitialise: unregisters the feed. */
        void stopMeterFeed();
        /** The meters of a tap: < 0 the main meters, 0..3 that spectrogram tap's; null while
            the tap was never fed. */
        const LiveMeters* metersOfTap (int tap) const noexcept;
        /** Tap < 0: the main meters' band history; 0..3: that spectrogram tap's (see
            `LiveMeters::readBandHistory`); 0 rows and both emptied while the tap was never fed. */
        std::int64_t readBandHistory (int tap, std::vector<float>& bands, std::vector<float>& loudness) const;
        /** The spectrogram columns of a tap from `since` (see `LiveMeters::readSpectrogram`);
            `since` back, and nothing, while the tap was never fed. */
        std::int64_t readSpectrogram (int tap, std::int64_t since, std::vector<std::uint8_t>& bytes, bool reassigned,
                                      std::vector<double>* times = nullptr) const;
        /** The main meters' readings, copied out of them once per publication of theirs:
            every reader (the dock's and the zoom's host alike) shares the one copy. Message
            thread. */
        const LiveMeters::Snapshot& getMeterSnapshot();
        const LiveMeters::Snapshot& getMeterSnapshot (juce::uint32 nowMs);
        /** The main meters measured audio less than 250 ms ago (their live flag). */
        bool metersActive()                                     { return getMeterSnapshot().active; }

        /** The millisecond counter of the snapshot copies; tests set their own, null puts
            the system's back. */
        using MeterClock = juce::uint32 (*)();
        static void setMeterClock (MeterClock clockOrNullForTheSystemOne) noexcept;

        /** The larger input peak of the two channels before the first device, dBFS. */
        float getInputPeakDb() const noexcept;
        /** The chain's present gain reduction, dB (0 or negative). */
        float getGainReductionDb() const noexcept;
        /** Moves on whenever the chain description changes (the mixer's chips follow it). */
        int getChainRevision() const noexcept                   { return chainRevision.load (std::memory_order_relaxed); }
        std::atomic<int> chainRevision { 0 };

        MeterFeed feed;
        LiveMeters::Snapshot meterSnapshot;
        juce::uint32 meterSnapshotMs = 0;
        /** The meters' publish count the copy was made at (0: none made yet). */
        std::uint32_t meterSnapshotCount = 0;

    private:
        class LaneWatcher;
        std::unique_ptr<LaneWatcher> laneWatcher;
        std::shared_ptr<LaneTexts> laneTexts;
        int laneCommitHolds = 0;
        bool laneCommitWaiting = false, laneCommitWaitingUndoable = false;
        /** Set while the chain is rebuilt from its stored text (undo, redo, restore). */
        bool rebuildingFromState = false;
        /** Set while setChainUnreported applies its chain. */
        bool chainChangeUnreported = false;

        struct FeedIntake : MeterIntake
        {
            explicit FeedIntake (MeterFeed& f) : target (f) {}
            void pushBlock (const juce::AudioBuffer<float>& block, float gainLeft, float gainRight) noexcept override
            {
                target.push (block, gainLeft, gainRight);
            }
            MeterFeed& target;
        };
        FeedIntake feedIntake { feed };

        void loadStoredChain();
        void writeOwnChainText (const juce::String& text);

        JUCE_DECLARE_NON_COPYABLE (DeviceChainPlugin)
    };

    using MonitorChainPlugin = DeviceChainPlugin;   // its earlier name
}
