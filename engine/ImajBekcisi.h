#pragma once
// Watches the image's writable attachment while a copy writes into it, so that a mount that goes
// away (detached by someone, its daemon killed, its disk pulled) ends the copy at once instead of
// letting it run on into nothing.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ImajBekcisi {
public:
    // Starts watching on a thread of its own: every `aralik`, `bagli` tells whether the attachment
    // is still there and answering. The first time it is not, `koptugunda` runs once on that thread
    // (it ends the copy's programs) and the watch ends.
    ImajBekcisi(std::function<bool()> bagli, std::function<void()> koptugunda,
                std::chrono::milliseconds aralik = std::chrono::milliseconds(250));
    // Stops watching (see bitir).
    ~ImajBekcisi();
    ImajBekcisi(const ImajBekcisi&) = delete;
    ImajBekcisi& operator=(const ImajBekcisi&) = delete;

    // Stops watching and waits for the watching thread; `koptugunda` has finished when it returns.
    void bitir();

    // True once the attachment was seen gone.
    bool koptu() const { return koptu_; }

private:
    std::mutex kilit_;
    std::condition_variable uyandir_;
    bool bitsin_ = false;
    std::atomic<bool> koptu_{false};
    std::thread is_;
};
