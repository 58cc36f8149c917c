#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace tracktion::engine
{

/** Things another thread is done with whose last reference must go on the message thread
    (edit objects held by a graph freed off it). Any thread adds; the message thread lets go,
    at the latest when the edit goes, before its own objects do. */
class MessageThreadReleases
{
public:
    /** Any thread: keeps what is handed until the message thread lets go of it. */
    void add (std::shared_ptr<void> item)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        items.push_back (std::move (item));
    }

    /** Message thread: lets go of everything handed so far. */
    void releaseAll()
    {
        std::vector<std::shared_ptr<void>> taken;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            taken.swap (items);
        }
    }

    int getNumWaiting() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) items.size();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<void>> items;
};

} // namespace tracktion::engine
