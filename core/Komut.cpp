/*
 * Runs external programs and keeps track of the ones still running. `komut` prepares the child's
 * input and outputs, registers the child, launches it, feeds and reads its pipes, and then waits
 * for its status. For each launched child a detached reaper thread notices the end, runs the end
 * handler, which takes the child out of the registry, and wakes the waiters. Registration and
 * handler must be in place before the launch, since a short program may end at once. Where both
 * locks are needed, the registry's is taken before the child's.
 */
#include "core/Komut.h"

#include "core/Gunluk.h"
#include "platform/Surec.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

// State shared by a `Cocuk` and its reaper, which holds a reference of its own, so it may outlive
// the `Cocuk`. `kilit` guards every field, and the flags only ever go from false to true:
// `basladi`, `bitti`, then `toplandi`.
struct Cocuk::Ic {
    std::mutex kilit;
    std::condition_variable bittiSinyali;
    pid_t pid = -1;
    bool basladi = false;
    bool bitti = false;
    bool toplandi = false; // the end handler ran and waiters may go
    int durum = 0;
    std::function<void()> bitinceIslem;
};

namespace {

std::mutex& kayitKilidi() {
    static std::mutex m;
    return m;
}

std::unordered_map<const Cocuk*, std::shared_ptr<Cocuk>>& liste() {
    static std::unordered_map<const Cocuk*, std::shared_ptr<Cocuk>> l;
    return l;
}

// Appends and never truncates, so what an earlier run wrote to the file stays. Gives -1 on
// failure.
int dosyaAc(const QString& yol) {
    QByteArray y = yol.toLocal8Bit();
    return ::open(y.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

class SistemCalistiricisi final : public Calistirici {
public:
    Sonuc calistir(const QString& program, const QStringList& argumanlar, const std::optional<QString>& girdi,
                   const std::optional<QString>& cikti, const std::optional<QString>& hata) override {
        return komut(program, argumanlar, girdi, cikti, hata);
    }
};

} // namespace

// Writes all of `veri` to `fd` and closes it. SIGPIPE is blocked on this thread and any pending one
// is consumed, so a reader that went away only ends the write with EPIPE.
void boruyaYaz(int fd, QByteArray veri) {
    // The block stays on the calling thread after the return, which is why this is meant for a
    // thread of its own.
    sigset_t boru;
    sigemptyset(&boru);
    sigaddset(&boru, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &boru, nullptr);
    const char* p = veri.constData();
    qsizetype kalan = veri.size();
    bool boruKirildi = false;
    // A write may take only part: if 65536 of 200000 bytes go out, `p` moves on and 134464 remain.
    while (kalan > 0) {
        ssize_t n = ::write(fd, p, static_cast<size_t>(kalan));
        if (n < 0) {
            if (errno == EINTR) continue;
            boruKirildi = errno == EPIPE;
            break;
        }
        p += n;
        kalan -= n;
    }
    ::close(fd);
    if (boruKirildi) {
        // The zero timeout takes a pending signal without waiting for one.
        timespec sifir{0, 0};
        sigtimedwait(&boru, nullptr, &sifir);
    }
}

Cocuk::Cocuk(SurecIstegi istek) : istek_(std::move(istek)), ic_(std::make_shared<Ic>()) {}

// Dropping the last reference neither stops the child nor waits for it; the detached reaper goes
// on with its own reference to the state.
Cocuk::~Cocuk() = default;

std::optional<QString> Cocuk::baslat() {
    auto r = Surec::baslat(istek_);
    if (auto* hata = std::get_if<QString>(&r)) return *hata;
    pid_t pid = std::get<pid_t>(r);
    {
        std::lock_guard l(ic_->kilit);
        ic_->pid = pid;
        ic_->basladi = true;
    }
    // The reaper sees the end without reaping, marks the child ended under the lock (so no signal can
    // reach a recycled id), runs the end handler, then reaps and releases the waiters.
    std::shared_ptr<Ic> ic = ic_;
    std::thread([ic, pid] {
        Surec::bitisiBekle(pid);
        std::function<void()> islem;
        {
            std::lock_guard l(ic->kilit);
            ic->bitti = true;
            ic->durum = Surec::topla(pid);
            // Moved out here but called after the lock is released: the handler may take the
            // registry lock, and `calisanlar` holds that one while it asks for this one, so
            // calling it here could deadlock.
            islem = std::move(ic->bitinceIslem);
        }
        if (islem) islem();
        {
            std::lock_guard l(ic->kilit);
            ic->toplandi = true;
        }
        ic->bittiSinyali.notify_all();
    }).detach();
    return std::nullopt;
}

pid_t Cocuk::pid() const {
    std::lock_guard l(ic_->kilit);
    return ic_->pid;
}

bool Cocuk::calisiyor() const {
    std::lock_guard l(ic_->kilit);
    return ic_->basladi && !ic_->bitti;
}

// Reports `toplandi`, not the field `bitti`: while the end handler runs, both this and `calisiyor`
// give false.
bool Cocuk::bitti() const {
    std::lock_guard l(ic_->kilit);
    return ic_->toplandi;
}

int Cocuk::bekle() {
    std::unique_lock l(ic_->kilit);
    // Without a launch no reaper would ever wake the waiter, so this returns at once.
    if (!ic_->basladi) return 127;
    ic_->bittiSinyali.wait(l, [&] { return ic_->toplandi; });
    return ic_->durum;
}

bool Cocuk::bekle(int ms) {
    std::unique_lock l(ic_->kilit);
    if (!ic_->basladi) return true;
    return ic_->bittiSinyali.wait_for(l, std::chrono::milliseconds(ms), [&] { return ic_->toplandi; });
}

// Still 0 while the child runs, so a 0 means success only once `bitti()` is true.
int Cocuk::durum() const {
    std::lock_guard l(ic_->kilit);
    return ic_->durum;
}

bool Cocuk::sinyal(int sinyalNo, bool grup) {
    // Holding the lock across the check and the signal keeps the reaper from reaping the child
    // between the two.
    std::lock_guard l(ic_->kilit);
    if (!ic_->basladi || ic_->bitti) return false;
    return Surec::sinyal(ic_->pid, sinyalNo, grup);
}

// Must be set before `baslat`: the reaper takes the handler once, and one set later would never be
// called.
void Cocuk::bitinceCagir(std::function<void()> islem) {
    std::lock_guard l(ic_->kilit);
    ic_->bitinceIslem = std::move(islem);
}

std::function<int()> bitisBekleyici(const std::shared_ptr<Cocuk>& cocuk) {
    Cocuklar::ekle(cocuk);
    const Cocuk* kimlik = cocuk.get();
    // Captures only the raw pointer, as a key: a shared one would make the child own itself
    // through its handler. The returned function holds a weak reference for its part and gives 127
    // once the child is gone.
    cocuk->bitinceCagir([kimlik] { Cocuklar::cikar(kimlik); });
    std::weak_ptr<Cocuk> zayif = cocuk;
    return [zayif]() -> int {
        if (auto c = zayif.lock()) return c->bekle();
        return 127;
    };
}

Sonuc komut(const QString& program, const QStringList& argumanlar, const std::optional<QString>& girdi,
            const std::optional<QString>& cikti, const std::optional<QString>& hata) {
    SurecIstegi istek;
    istek.program = program;
    istek.argumanlar = argumanlar;
    // The caller waits for it on this thread: when this process dies, the program ends with it.
    istek.olumSinyali = SIGTERM;

    int ciktiFd = -1, hataFd = -1, okuUc = -1, girdiYazUc = -1;
    int bos = -1;
    auto kapat = [](int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    };
    if (cikti) {
        ciktiFd = dosyaAc(*cikti);
        istek.cikti = ciktiFd; // a file that cannot be opened leaves our own output in place
    } else {
        int p[2];
        if (Surec::boru(p)) {
            okuUc = p[0];
            ciktiFd = p[1];
            istek.cikti = ciktiFd;
        }
    }
    if (hata) {
        hataFd = dosyaAc(*hata);
        istek.hata = hataFd;
    } else if (cikti) {
        // With output going to a file and no error file named, error text is dropped rather than
        // mixed into that file.
        bos = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        istek.hata = bos;
    } else {
        // Both streams share one descriptor, so the returned text holds errors too; it is closed
        // once, through `ciktiFd`.
        istek.hata = ciktiFd;
    }
    if (girdi) {
        int p[2];
        if (Surec::boru(p)) {
            istek.girdi = p[0];
            girdiYazUc = p[1];
        }
    }

    auto cocuk = std::make_shared<Cocuk>(istek);
    auto bekle = bitisBekleyici(cocuk);
    auto baslatmaHatasi = cocuk->baslat();

    // Our copies of the child's ends go now, so that end of file comes when the child closes them.
    kapat(ciktiFd);
    kapat(hataFd);
    kapat(bos);
    if (istek.girdi >= 0) ::close(istek.girdi);

    if (baslatmaHatasi) {
        // After a failed launch there is no reaper to call the end handler, so the child leaves
        // the registry here.
        Cocuklar::cikar(cocuk.get());
        kapat(okuUc);
        kapat(girdiYazUc);
        return {127, *baslatmaHatasi};
    }

    // Writing has to go on while the loop below reads: otherwise a child blocked on a full output
    // pipe would stop reading its input, and both sides would wait for ever.
    std::thread yazici;
    if (girdiYazUc >= 0) {
        yazici = std::thread(boruyaYaz, girdiYazUc, girdi->toUtf8());
        girdiYazUc = -1;
    }

    QByteArray okunan;
    if (okuUc >= 0) {
        char tampon[65536];
        for (;;) {
            ssize_t n = ::read(okuUc, tampon, sizeof tampon);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            okunan.append(tampon, n);
        }
        kapat(okuUc);
    }
    int kod = bekle();
    // A thread still joinable when destroyed would terminate the process.
    if (yazici.joinable()) yazici.join();

    Sonuc s;
    s.kod = kod;
    if (!cikti) {
        // Decoded in one piece after the last read, so a character split between two reads stays
        // whole.
        QStringDecoder cozucu(QStringDecoder::Utf8);
        s.cikti = cozucu(okunan);
    }
    return s;
}

Calistirici& sistemCalistiricisi() {
    static SistemCalistiricisi c;
    return c;
}

namespace Cocuklar {

void ekle(const std::shared_ptr<Cocuk>& cocuk) {
    std::lock_guard l(kayitKilidi());
    liste()[cocuk.get()] = cocuk;
}

void cikar(const Cocuk* cocuk) {
    std::lock_guard l(kayitKilidi());
    liste().erase(cocuk);
}

// Leaves out children that are registered but not yet launched, and those that have ended but not
// yet left.
std::vector<std::shared_ptr<Cocuk>> calisanlar() {
    std::lock_guard l(kayitKilidi());
    std::vector<std::shared_ptr<Cocuk>> r;
    for (auto& [k, c] : liste())
        if (c->calisiyor()) r.push_back(c);
    return r;
}

void durdur(double sure) {
    // These references keep the children alive while their reapers remove them from the registry
    // during the wait.
    auto hepsi = calisanlar();
    if (hepsi.empty()) return;
    QStringList adlar;
    for (auto& c : hepsi) {
        QString p = c->istek().program;
        adlar << (p.isEmpty() ? QStringLiteral("?") : QFileInfo(p).fileName());
    }
    Gunluk::yaz(QStringLiteral("NOTE: quitting: stopping %1 running command(s): %2")
                    .arg(hepsi.size())
                    .arg(adlar.join(QStringLiteral(", "))));
    for (auto& c : hepsi)
        c->sinyal(SIGTERM);
    // `sure` may be a fraction: 0.5 gives 500 ms. The wait ends early once none runs.
    auto son = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<qint64>(sure * 1000));
    auto calisanVar = [&] {
        for (auto& c : hepsi)
            if (c->calisiyor()) return true;
        return false;
    };
    while (std::chrono::steady_clock::now() < son && calisanVar())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Needs no check of its own, since `sinyal` does nothing for a child that has ended.
    for (auto& c : hepsi)
        c->sinyal(SIGKILL);
}

} // namespace Cocuklar
