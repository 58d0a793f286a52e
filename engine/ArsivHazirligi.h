#pragma once
// The recovery archive a run builds ahead of its finishing step (Kurtulus::dmgHazirla), held by the
// run that started it: the next Kurtulus::dmgYaz given it takes the build; one never taken is ended
// when its holder goes, and leaves no archive behind.

#include <QString>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace Kurtulus {

// One build under way: which build and install prefix it is of, where it goes, and its outcome.
struct HazirlananArsiv {
    QString surum, onek, yol;
    QString duz; // the uncompressed archive tar writes before gzip makes `yol` of it
    std::shared_future<std::optional<QString>> sonuc;
    std::shared_ptr<std::atomic<bool>> birak = std::make_shared<std::atomic<bool>>(false);
};

struct ArsivHazirligi {
    std::mutex kilit; // guards `hazirlanan`
    std::optional<HazirlananArsiv> hazirlanan;

    ArsivHazirligi() = default;
    ArsivHazirligi(const ArsivHazirligi&) = delete;
    ArsivHazirligi& operator=(const ArsivHazirligi&) = delete;
    // A build still held is stopped (its tar or gzip gets SIGTERM), waited for, and its files deleted.
    ~ArsivHazirligi();
};

} // namespace Kurtulus
