// Items of work shared by the threads of a pool: each thread takes the next item until the queue
// is closed and empty. Every item passes from the thread that puts it to the one that takes it
// under the queue's own lock, so a pool needs no more than one task per thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace vellumark {

template <typename Item> class WorkQueue {
public:
    void push(Item item) {
        {
            std::lock_guard lock(_mutex);
            _items.push_back(std::move(item));
        }
        _changed.notify_one();
    }

    // No more items come: take() returns nothing once the queue is empty. Closing twice is
    // harmless.
    void close() {
        {
            std::lock_guard lock(_mutex);
            _closed = true;
        }
        _changed.notify_all();
    }

    // Waits for the next item; nothing when the queue is closed and empty.
    std::optional<Item> take() {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return _closed || !_items.empty(); });
        if (_items.empty())
            return std::nullopt;
        Item item = std::move(_items.front());
        _items.pop_front();
        return item;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Item> _items;
    bool _closed = false;
};

} // namespace vellumark
