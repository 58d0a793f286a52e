#pragma once
// What the tests of the server windows share: the model on a private state folder with an agent
// that starts the real executable's agent pass as a child of the test, the pictures written for
// people to look at, and a world with a loopback sshd, a private keyring, Debian's restic and a
// repository set up through the server engine.

#include "app/model/AjanDenetimi.h"
#include "app/model/Model.h"
#include "core/Ayarlar.h"
#include "tests/support/AnahtarlikOturumu.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/YerelSshd.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

class QWidget;

// An agent whose runs are the built executable's "--ajan" pass, started in a process group of its
// own (as the service manager would) and reaped by the test: bitir() waits for every run.
class DeneAjan final : public AjanDenetimi {
public:
    ~DeneAjan() override { bitir(); }
    bool dokunulur() override { return true; }
    bool hazir() override { return true; }
    bool kurulu() override { return true; }
    std::optional<QString> kur() override { return std::nullopt; }
    void kaldir() override {}
    Sonuc baslat() override;
    // Waits until every started run has ended.
    void bitir();
    int baslatilan() const { return baslatilan_; }

private:
    std::mutex kilit_; // baslat runs on the model's pool
    std::vector<pid_t> pidler_;
    std::atomic<int> baslatilan_{0};
};

// A model on the current state folder with the given agent; its ticks run on the system clock.
std::unique_ptr<Model> modelKur(AjanDenetimi& ajan);

// Writes the widget's picture as "<name>.png" into the folder named by OMBREL_EKRAN_KLASORU; does
// nothing when the variable is not set. The widget is shown first and drawn at its current size.
void resimCek(QWidget* w, const QString& ad);

// A loopback sshd, a private keyring, restic and the settings of a repository on that server, with
// one source folder ("~/Belgeler"). kur() also makes the key, trusts the server and creates the
// repository through the engine, for the tests that start after the setup.
class SunucuPencereTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The key, the trust and a repository with the password `parola`, through the engine.
    void kur();
    // A snapshot of the source folder as another computer ("baska-pc") would write it.
    void yedekle(const QString& host);

    GeciciOrtam o;
    AnahtarlikOturumu anahtarlik;
    std::unique_ptr<YerelSshd> sshd;
    DeneAjan ajan;
    Ayarlar ayarlar;
    QString kaynak = o.ev() + QStringLiteral("/Belgeler");
    QString parola = QStringLiteral("depo parolasi 7");
};

// Processes events until `kosul` holds; false when it still does not after `enCokMs`. Generous,
// because a restic run over sftp takes a second or two and a whole server run several.
bool bekle(const std::function<bool()>& kosul, int enCokMs = 45000);
// Waits for a condition of a background piece of work; the test stops when it never comes.
#define BEKLE(kosul) ASSERT_TRUE(bekle([&] { return bool(kosul); })) << "never: " #kosul
