#pragma once
// Flushes the image's volume over and over while a copy writes into it: what the copy wrote goes to
// the disk meanwhile, on the kernel's writeback threads beside the copy's programs, and the detach,
// which must flush it all before the store is locked, waits only for the last of it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ArkaEsitleme {
public:
    // Starts at once on a thread of its own: `esitle` (a flush that waits for what was written
    // before it) runs again `aralik` after each one ends.
    explicit ArkaEsitleme(std::function<void()> esitle,
                          std::chrono::milliseconds aralik = std::chrono::milliseconds(100));
    // Stops: waits for the flush under way, starts none.
    ~ArkaEsitleme();
    ArkaEsitleme(const ArkaEsitleme&) = delete;
    ArkaEsitleme& operator=(const ArkaEsitleme&) = delete;

private:
    std::mutex kilit_;
    std::condition_variable uyandir_;
    bool bitsin_ = false;
    std::thread is_;
};
