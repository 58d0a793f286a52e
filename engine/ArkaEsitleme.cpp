/*
 * Repeats a flush on one thread until the destructor sets the shared flag.
 */
#include "engine/ArkaEsitleme.h"

ArkaEsitleme::ArkaEsitleme(std::function<void()> esitle, std::chrono::milliseconds aralik)
    : is_([this, esitle = std::move(esitle), aralik] {
          std::unique_lock<std::mutex> k(kilit_);
          while (!bitsin_) {
              // Unlocked during the flush, so the destructor can set the flag meanwhile without
              // waiting for it.
              k.unlock();
              esitle();
              k.lock();
              uyandir_.wait_for(k, aralik, [this] { return bitsin_; });
          }
      }) {}

ArkaEsitleme::~ArkaEsitleme() {
    {
        std::lock_guard<std::mutex> k(kilit_);
        bitsin_ = true;
    }
    uyandir_.notify_all();
    is_.join();
}
