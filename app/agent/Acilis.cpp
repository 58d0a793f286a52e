#include "app/agent/Acilis.h"

#include "app/agent/KurulumAjan.h"
#include "app/lifecycle/Varsayilanlar.h"
#include "core/Deneme.h"
#include "core/Gunluk.h"
#include "core/Yol.h"
#include "platform/CopKutusu.h"
#include "platform/Paket.h"

#include <QFile>
#include <QFileInfo>

namespace Acilis {

namespace {

void karariKaydet() {
    Varsayilanlar::yaz(*Varsayilanlar::ac(), QString::fromLatin1(kararAnahtari), true);
}

bool kararVar() {
    return Varsayilanlar::ac()->value(QString::fromLatin1(kararAnahtari)).toBool();
}

} // namespace

AcilisOrtami sistemAcilisOrtami() {
    static const std::unique_ptr<GirisOgesi> oge = GirisOgeleri::sistem();
    return AcilisOrtami{*oge, Paket::calistirilabilir(), Paket::paketten()};
}

QString yol(const AcilisOrtami& o) {
    return o.oge.yol(Yol::girisEtiketi());
}

bool acik(const AcilisOrtami& o) {
    return QFileInfo::exists(yol(o));
}

bool izinli(const AcilisOrtami& o) {
    return o.oge.izinli(Yol::girisEtiketi());
}

std::optional<QString> ac(const AcilisOrtami& o) {
    if (!Kurulum::ajanaDokunulur() || !o.paketten) return std::nullopt;
    karariKaydet();
    const QString etiket = Yol::girisEtiketi();
    // A path the session cannot start is said as it is, and never reported as on.
    if (auto hata = o.oge.yolHatasi(o.calistirilabilir)) return hata;
    if (o.oge.guncel(etiket, o.calistirilabilir)) return std::nullopt;
    if (o.oge.yaz(etiket, o.calistirilabilir)) return QStringLiteral("autostart file could not be written");
    Gunluk::yaz(QStringLiteral("Açılışta başlat: açık"));
    return std::nullopt;
}

void kapat(const AcilisOrtami& o) {
    if (!Kurulum::ajanaDokunulur()) return;
    karariKaydet();
    if (!acik(o)) return;
    o.oge.bosalt(Yol::girisEtiketi());
    // A file left behind would keep opening the application at login: deleted when the Trash fails.
    if (CopKutusu::tasi(yol(o))) QFile::remove(yol(o));
    Gunluk::yaz(QStringLiteral("Açılışta başlat: kapalı"));
}

bool ilkAcilis(const AcilisOrtami& o) {
    if (!Kurulum::ajanaDokunulur())
        return Deneme::etkin() &&
               Deneme::e().value(QStringLiteral("OMBREL_GOSTER")) == QLatin1String("acilis");
    // Nobody waits for an answer here: a failure to switch it on is logged, and the settings show
    // it off.
    const auto acLogla = [&o] {
        if (auto hata = ac(o)) Gunluk::yaz(QStringLiteral("Açılışta başlat açılamadı: ") + *hata);
    };
    if (kararVar()) {
        if (acik(o)) acLogla();
        return false;
    }
    if (QFileInfo::exists(Yol::ayarlar())) return true;
    acLogla();
    return false;
}

} // namespace Acilis
