#pragma once
// The world of one settings-window test: a private state folder and home, a real Model on it whose
// agent, volumes, permissions and login item are doubles, and an AyarlarOrtami whose panels, alerts,
// volume list, agent, uninstall and image creation answer as the test tells and record each call.

#include "app/model/AjanDenetimi.h"
#include "app/model/Model.h"
#include "platform/BildirimIzni.h"
#include "platform/fake/SahteBirimler.h"
#include "tests/support/GeciciOrtam.h"
#include "ui/settings/AyarlarOrtami.h"

#include <QJsonObject>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

// An agent that is never touched for real: installed or not as the test says.
class SahteAjan final : public AjanDenetimi {
public:
    bool kuruluMu = false;
    std::optional<QString> kurHatasi;
    int kurmalar = 0;
    bool dokunulur() override { return false; }
    bool hazir() override { return true; }
    bool kurulu() override { return kuruluMu; }
    std::optional<QString> kur() override {
        ++kurmalar;
        return kurHatasi;
    }
    void kaldir() override {}
    Sonuc baslat() override { return {0, {}}; }
};

// The world itself, also for the screenshot program.
// The notification service as the measuring model sees it (read on the model's queue).
class SahteBildirimIzni final : public BildirimIzni {
public:
    std::atomic<bool> izin{true}, servis{true};
    bool izinli() override { return izin; }
    bool servisVar() override { return servis; }
};

class AyarlarDunyasi {
public:
    AyarlarDunyasi();
    virtual ~AyarlarDunyasi();

    // The settings file as it is on disk now; empty when it is missing.
    QJsonObject dosya() const;
    bool dosyaVar() const;
    // Removes the settings file, so that the next look tells whether anything was saved.
    void dosyayiSil() const;
    // Replaces the model's settings and saves them (as an earlier session would have).
    void ayarlaVeKaydet(const Ayarlar& a);
    // A volume offered as a backup disk, with its mount folder created under the test's folder.
    Birim birim(const QString& id, const QString& ad, double kapasite = 64e9, double bos = 32e9) const;

    GeciciOrtam ortam;
    SahteBirimler sistemBirimleri;
    SahteAjan ajan;
    SahteBildirimIzni bildirimIzni;
    bool tamDisk = true;
    bool acilisAcik = false, acilisIzinli = true;
    std::unique_ptr<Model> m;

    // What the doubles answer and what they saw.
    std::vector<Birim> birimler;
    std::function<void()> baglamaDegisti;
    std::deque<QStringList> paneller; // the answers of the next panels; an empty one cancels
    std::vector<PanelIstegi> panelIstekleri;
    std::deque<int> cevaplar; // the answers of the next alerts
    std::vector<UyariIstegi> uyarilar;
    QStringList gunlukSatirlari;
    QStringList acilanlar; // klasorAc, and the panes as "tamDisk", "arkaPlan", "bildirim"
    std::optional<QString> kaldirmaHatasi;
    int kaldirmalar = 0, cikislar = 0;
    AjanDurumu ajanDurumu = AjanDurumu::etkin;
    bool ajanDogrudan = false; // no service manager: only the window starts the agent
    AyarlarOrtami o;
};

class AyarlarDuzenegi : public ::testing::Test, public AyarlarDunyasi {};

// The fixture of one settings tab of type `T`: made at first use on the world's model (and its
// AyarlarOrtami, when the tab takes one), shown 540 points wide and `yukseklik` high.
template <typename T, int yukseklik = 420> class SekmeDuzenegi : public AyarlarDuzenegi {
protected:
    T* sekme() {
        if (!sekme_) {
            if constexpr (std::is_constructible_v<T, Model&, AyarlarOrtami&>)
                sekme_ = std::make_unique<T>(*m, o);
            else
                sekme_ = std::make_unique<T>(*m);
            sekme_->resize(540, yukseklik);
            sekme_->show();
        }
        // A tab that lists the volumes on a worker is asked once the list is in.
        if constexpr (requires(T & t) { t.birimlerOkunuyor(); }) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !sekme_->birimlerOkunuyor(); }, 30000));
        }
        return sekme_.get();
    }
    // The tab's child of that object name, or null.
    template <typename U = QWidget> U* bul(const char* ad) {
        return sekme()->template findChild<U*>(QLatin1String(ad));
    }

    std::unique_ptr<T> sekme_;
};

// Draws every tab of the settings window and the image sheet in the states that change what they
// show, handing each to `kaydet` with its name ("GenelAyarlar-imajYok"), in `d`'s world.
void ayarlarEkranlari(AyarlarDunyasi& d, const std::function<void(QWidget*, const QString&)>& kaydet);
