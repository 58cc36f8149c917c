#include "daw/look/TimerPace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace resting_beat_detail
{
    /** A frame comes at most this much before the beat's moment and still beats (half of a
        60-Hz frame: the beats stay a period apart on the average). */
    constexpr double frameSlackMs = 8.0;

    struct Beat final : private juce::Timer, private juce::DeletedAtShutdown
    {
        static inline Beat* instance = nullptr;

        static Beat& get()
        {
            if (instance == nullptr)
                instance = new Beat();

            return *instance;
        }

        ~Beat() override
        {
            stopTimer();
            frames.reset();
            instance = nullptr;
        }

        std::vector<TimerPace*> paces;
        std::unique_ptr<juce::VBlankAttachment> frames;
        juce::Component* anchor = nullptr;
        double lastBeatMs = 0.0;
        juce::int64 count = 0;
        bool beating = false;

        bool holds (const TimerPace* p) const noexcept
        {
            return std::find (paces.begin(), paces.end(), p) != paces.end();
        }

        void join (TimerPace& p)
        {
            if (holds (&p))
                return;

            paces.push_back (&p);

            if (! isTimerRunning())
            {
                lastBeatMs = juce::Time::getMillisecondCounterHiRes();
                startTimer (RestingBeat::periodMs);

                for (auto& a : adopted)
                    a.timer->stopTimer();
            }
        }

        void leave (TimerPace& p) noexcept
        {
            paces.erase (std::remove (paces.begin(), paces.end(), &p), paces.end());

            if (paces.empty())
                stop();
        }

        /** No timer rests: the beat stops and the adopted timers run by themselves again. */
        void stop() noexcept
        {
            if (! isTimerRunning())
                return;

            stopTimer();

            for (auto& a : adopted)
                a.timer->startTimer (a.periodMs);
        }

        /** A timer of the framework's that ticks on the beat while it runs, with its own period. */
        struct Adopted
        {
            juce::Timer* timer;
            int periodMs;
        };

        std::vector<Adopted> adopted;

        bool adopts (const juce::Timer* t) const noexcept
        {
            return std::any_of (adopted.begin(), adopted.end(), [t] (const Adopted& a) { return a.timer == t; });
        }

        void adopt (juce::Timer& t)
        {
            // One that never started (a tip window on a display without a hovering pointer)
            // stays as it is.
            if (adopts (&t) || ! t.isTimerRunning())
                return;

            adopted.push_back ({ &t, t.getTimerInterval() });

            if (isTimerRunning())
                t.stopTimer();
        }

        void release (juce::Timer& t) noexcept
        {
            adopted.erase (std::remove_if (adopted.begin(), adopted.end(), [&t] (const Adopted& a) { return a.timer == &t; }),
                           adopted.end());
        }

        void timerCallback() override   { beatNow (false); }

        void frame()
        {
            if (paces.empty() || beating)
                return;

            if (juce::Time::getMillisecondCounterHiRes() - lastBeatMs >= RestingBeat::periodMs - frameSlackMs)
                beatNow (true);
        }

        /** Ticks every resting timer in this pass. A beat from a frame waits half a period
            longer on the own timer, which then beats only when the frames stop. A tick may
            end other paced timers or start new ones resting: those that left are skipped,
            those that joined tick from the next beat. */
        void beatNow (bool fromFrame)
        {
            lastBeatMs = juce::Time::getMillisecondCounterHiRes();
            ++count;
            startTimer (fromFrame ? RestingBeat::periodMs * 3 / 2 : RestingBeat::periodMs);

            const auto due = paces;
            const juce::ScopedValueSetter<bool> during (beating, true);

            for (auto* p : due)
                if (holds (p))
                    p->beat();

            if (paces.empty())
            {
                stop();
                return;
            }

            const auto polls = adopted;

            for (const auto& a : polls)
                if (adopts (a.timer))
                    a.timer->timerCallback();

            stopPointerPoll();
        }

        /** The framework polls the pointer (a round trip to the X server) ten times a second
            while any global mouse listener is registered (every text editor and the tooltip
            window register one), to send those listeners moves the window system did not.
            Only menus and modal windows, and drags (a button down), want such moves; the text
            editors and the tooltip window listen for presses and their own timers. Without
            either the poll is stopped; the next mouse event starts it again. */
        static void stopPointerPoll()
        {
            // The desktop's timer is a private base: only a cast of this form reaches it.
            auto& poll = (juce::Timer&) juce::Desktop::getInstance();

            if (poll.isTimerRunning() && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0
                 && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
                poll.stopTimer();
        }
    };
}

void RestingBeat::join (TimerPace& p)
{
    resting_beat_detail::Beat::get().join (p);
}

void RestingBeat::leave (TimerPace& p) noexcept
{
    if (auto* beat = resting_beat_detail::Beat::instance)
        beat->leave (p);
}

void RestingBeat::adopt (juce::Timer& t)
{
    resting_beat_detail::Beat::get().adopt (t);
}

void RestingBeat::release (juce::Timer& t) noexcept
{
    if (auto* beat = resting_beat_detail::Beat::instance)
        beat->release (t);
}

void RestingBeat::anchorTo (juce::Component& c)
{
    auto& beat = resting_beat_detail::Beat::get();

    if (beat.anchor == &c)
        return;

    beat.frames.reset();
    beat.anchor = &c;
    beat.frames = std::make_unique<juce::VBlankAttachment> (&c, [] { if (auto* b = resting_beat_detail::Beat::instance) b->frame(); });
}

void RestingBeat::unanchor (juce::Component& c) noexcept
{
    if (auto* beat = resting_beat_detail::Beat::instance; beat != nullptr && beat->anchor == &c)
    {
        beat->frames.reset();
        beat->anchor = nullptr;
    }
}

juce::int64 RestingBeat::beats() noexcept
{
    auto* beat = resting_beat_detail::Beat::instance;
    return beat != nullptr ? beat->count : 0;
}

bool RestingBeat::inBeat() noexcept
{
    auto* beat = resting_beat_detail::Beat::instance;
    return beat != nullptr && beat->beating;
}
