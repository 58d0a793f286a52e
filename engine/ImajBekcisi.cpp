/*
 * Polls the attachment on a background thread and reports its loss at most once. The mutex guards
 * the stop flag, and the condition variable lets bitir cut short the wait between two checks.
 */
#include "engine/ImajBekcisi.h"

ImajBekcisi::ImajBekcisi(std::function<bool()> bagli, std::function<void()> koptugunda,
                         std::chrono::milliseconds aralik) {
    is_ = std::thread([this, bagli = std::move(bagli), koptugunda = std::move(koptugunda), aralik] {
        std::unique_lock l(kilit_);
        while (!bitsin_) {
            if (uyandir_.wait_for(l, aralik, [this] { return bitsin_; })) break;
            // The check runs unlocked, so a slow one does not keep bitir from setting the flag; a
            // stop set meanwhile wins over a failed check.
            l.unlock();
            const bool var = bagli();
            l.lock();
            if (var || bitsin_) continue;
            koptu_ = true;
            l.unlock();
            koptugunda();
            return;
        }
    });
}

ImajBekcisi::~ImajBekcisi() {
    bitir();
}

void ImajBekcisi::bitir() {
    {
        std::lock_guard l(kilit_);
        bitsin_ = true;
    }
    uyandir_.notify_all();
    if (is_.joinable()) is_.join();
}
