// The server commands: restic's password mode, creating or connecting to the repository, the
// snapshots and their folders, restoring one item from the server, and choosing the SSH key.

#include "app/cli/KomutTablosu.h"
#include "core/Ayarlar.h"
#include "core/Durdurma.h"
#include "core/Komut.h"
#include "server/DepoParola.h"
#include "server/Restic.h"
#include "server/Ssh.h"
#include "server/Sunucu.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace Komutlar {

namespace {

template <class Liste> QJsonArray dizi(const Liste& kayitlar) {
    QJsonArray a;
    for (const auto& k : kayitlar)
        a.append(k.toJson());
    return a;
}

// Saves the changed settings. A failure is reported and makes the command fail: a choice that was
// not stored must not look done.
std::optional<int> kaydet(Baglam& b) {
    if (auto hata = b.ayarlar.kaydet())
        return b.basarisiz(QStringLiteral("the settings could not be saved: ") + *hata);
    return std::nullopt;
}

} // namespace

int depoParolasi(Baglam& b) {
    const QString depo = b.arg(1);
    const auto parola = DepoParola::oku(depo);
    // Why there is none: a keyring that answers has no item; a locked one or none at all needs the
    // user to act on the keyring, not to type the password again.
    if (!parola)
        return b.hataVer(DepoParola::yokIletisi(ParolaDepolari::sistem(sistemCalistiricisi())->durum()));
    b.cikti << *parola << "\n";
    return Basari;
}

int sunucuOlustur(Baglam& b) {
    if (auto hata = Sunucu::olustur(b.ayarlar.sunucu)) return b.basarisiz(*hata);
    return Basari;
}

int sunucuSnapshotlar(Baglam& b) {
    QString neden;
    const auto liste = Sunucu::snapshotlar(b.ayarlar.sunucu, std::nullopt, &neden);
    if (!liste) return b.basarisiz(neden);
    b.json(dizi(*liste));
    return Basari;
}

int sunucuLs(Baglam& b) {
    const QString snapshot = b.arg(1), klasor = b.arg(2);
    QString neden;
    const auto ogeler = Sunucu::icerik(b.ayarlar.sunucu, snapshot, klasor, &neden);
    if (!ogeler) return b.basarisiz(neden);
    b.json(dizi(*ogeler));
    return Basari;
}

int sunucuYerineKoy(Baglam& b) {
    // A stop ends restic and deletes the staging folder; one that arrives while the item is put in
    // place lets that finish, so the computer never holds half of it.
    Durdurma::kur();
    // A list that could not be read is no empty repository: its reason (refused settings, a wrong
    // password, a changed server identity, no server), not "snapshot not found".
    QString neden;
    const auto liste = Sunucu::snapshotlar(b.ayarlar.sunucu, std::nullopt, &neden);
    if (!liste) return b.basarisiz(neden);
    for (const Snapshot& s : *liste) {
        const QString onek = b.arg(1);
        // An empty beginning would match every snapshot.
        if (onek.isEmpty()) return b.basarisiz(QStringLiteral("snapshot not found"));
        if (!s.id.startsWith(onek)) continue;
        const QString rel = b.arg(2);
        auto r = Sunucu::yerineKoy(b.ayarlar, s, rel, [] { return Durdurma::durduruldu(); });
        if (auto* sorun = std::get_if<GeriYukle::Sorun>(&r)) return b.hataVer(sorun->mesaj());
        b.json(std::get<GeriYukleme>(r).toJson());
        return Basari;
    }
    // None of that beginning: it was thinned away meanwhile, or never was; restic's own answer for
    // an id it does not know gets the same sentence.
    return b.basarisiz(Restic::anlam(1, QStringLiteral("no snapshot found")));
}

int sunucuBaglan(Baglam& b) {
    QString neden;
    const auto liste = Sunucu::snapshotlar(b.ayarlar.sunucu, std::nullopt, &neden);
    if (!liste) return b.basarisiz(neden);
    const Sunucu::Sahiplenme s = Sunucu::sahiplen(b.ayarlar, *liste);
    if (auto hata = kaydet(b)) return *hata;
    b.cikti << s.host << "\n";
    // On the error stream, so that the output stays the host name alone.
    if (auto uyari = s.uyari()) b.hata << *uyari << "\n";
    return Basari;
}

int sunucuAnahtar(Baglam& b) {
    const QString secim = b.arg(1);
    if (secim == QLatin1String("kendi")) {
        b.ayarlar.sunucu.anahtar.reset();
    } else {
        if (auto neden = Ssh::anahtarUygun(secim)) return b.basarisiz(*neden);
        // Stored absolute: the agent runs in another working folder.
        b.ayarlar.sunucu.anahtar = QFileInfo(secim).absoluteFilePath();
    }
    if (auto hata = kaydet(b)) return *hata;
    b.cikti << Ssh::acikAnahtar(b.ayarlar.sunucu).value_or(QString()).trimmed() << "\n";
    return Basari;
}

} // namespace Komutlar
