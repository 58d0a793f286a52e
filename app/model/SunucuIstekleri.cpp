/*
 * Runs the server windows' slow work (keyring, SSH, repository) on Qt's thread pool and publishes
 * the answers on the main thread. A pooled request copies the settings it needs, hands a job to
 * arkada(), and its answer stores the result, emits change signals and ends in bitti(), which
 * keeps the count of open requests right. Because answers can arrive late, they are matched
 * against a running number, an address or a folder before they touch the properties. Sheets follow
 * an order: sayfaBasla() clears the shared state, sunucuAnahtariSor() must answer before
 * sunucuyuOnayla(), and depoBul() before depoyuKullan(). Jobs whose outcome must reach the model
 * even without a view are bound to the model and reach this object through a QPointer.
 */
#include "app/model/SunucuIstekleri.h"

#include "app/model/Model.h"
#include "core/ArkaIs.h"
#include "core/GeriYukle.h"
#include "core/Gunluk.h"
#include "core/Komut.h"
#include "platform/Karsiliklar.h"
#include "server/DepoParola.h"
#include "server/Sunucu.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <variant>

namespace {

// A null `gizli` selects the overload without a store; `gizli` is used from pool threads, which is
// why it has to outlive the jobs.
std::optional<QString> parolaOku(const QString& depo, ParolaDeposu* gizli) {
    return gizli ? DepoParola::oku(depo, *gizli) : DepoParola::oku(depo);
}

bool parolaKaydet(const QString& depo, const QString& parola, ParolaDeposu* gizli) {
    return gizli ? DepoParola::kaydet(depo, parola, *gizli) : DepoParola::kaydet(depo, parola);
}

} // namespace

SunucuIstekleri::SunucuIstekleri(Model& m, QObject* ust, ParolaDeposu* gizli)
    : QObject(ust), model_(m), gizli_(gizli) {}

// Runs `is` (no arguments, a result other than void) on Qt's global pool, then `son(result)` on the
// thread of `baglam`; nothing runs once `baglam` is gone. `is` holds copies of what it reads.
template <class Is, class Son> void SunucuIstekleri::arkada(QObject* baglam, Is is, Son son) {
    // Counted on the calling thread before the job is queued, so isleriBekle() cannot see zero
    // while work is still on its way. Each `son` must reach bitti() exactly once while this object
    // lives, or the count never returns to zero.
    ++bekleyen_;
    ArkaIs::calistir(baglam, std::move(is), std::move(son));
}

// Comes last in an answer: the count drops and cevapGeldi goes out only after the properties hold
// their new values.
void SunucuIstekleri::bitti() {
    --bekleyen_;
    emit cevapGeldi();
}

// Answers arrive through the event loop of this thread, so waiting has to process events; a plain
// block would keep `bekleyen_` from ever falling.
void SunucuIstekleri::isleriBekle() {
    while (bekleyen_ > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // One more pass without waiting, for events that the last answer itself left in the queue.
    QCoreApplication::processEvents();
}

// Three outcomes: true or false for the address last answered, and none for another address, which
// means "not known" and must not be read as "no password".
std::optional<bool> SunucuIstekleri::parolaVar(const QString& depo) const {
    if (!parola_ || parola_->first != depo) return std::nullopt;
    return parola_->second;
}

void SunucuIstekleri::durumAta(const std::optional<QString>& metin) {
    durum_ = metin;
    emit durumDegisti();
}

void SunucuIstekleri::hataAta(const std::optional<QString>& metin) {
    hata_ = metin;
    emit hataDegisti();
}

// `alan` is a reference to one of the busy flags; they share one signal, so a listener has to read
// the flags again to learn which one changed.
void SunucuIstekleri::calismaAta(bool& alan, bool deger) {
    alan = deger;
    emit calismaDegisti();
}

// --- Rules ---

std::optional<QString> SunucuIstekleri::parolaIleDene(const QString& depo, const QString& parola,
                                                      ParolaDeposu* gizli,
                                                      const std::function<std::optional<QString>()>& dene) {
    // Read before the new password is written, since saving under the same `depo` replaces it and
    // nothing could be put back afterwards.
    const std::optional<QString> onceki = parolaOku(depo, gizli);
    // `dene` is given no password, so the typed one has to be stored before it runs. If storing
    // fails, `dene` is not called at all.
    if (!parolaKaydet(depo, parola, gizli))
        return Karsiliklar::metin(tr("The password could not be saved in the Keychain."));
    std::optional<QString> hata = dene();
    // Example: "a" was stored, "b" is typed and `dene` fails: "a" is written again and only the
    // error of `dene` is returned. Nothing is written when "a" was typed again or no password was
    // stored before. The message grows only if writing "a" back fails too.
    if (hata && onceki && *onceki != parola && !parolaKaydet(depo, *onceki, gizli))
        // The keyring now holds the password that failed; the runs would use it until it is changed.
        *hata += QStringLiteral(" ") +
                 Karsiliklar::metin(tr("The password stored before could not be put back in the Keychain: "
                                       "the one just typed stays stored."));
    return hata;
}

std::pair<std::optional<QList<Snapshot>>, std::optional<QString>>
SunucuIstekleri::denetleVeListele(const SunucuAyari& ayar) {
    const Sunucu::Denetim d = Sunucu::denetle(ayar);
    // Exactly one half of the pair is set: the message when the check fails, otherwise a list,
    // possibly empty. Callers rely on this when they dereference the list after finding no
    // message.
    if (d.ileti) return {std::nullopt, d.ileti};
    return {Sunucu::snapshotlar(ayar).value_or(QList<Snapshot>()), std::nullopt};
}

std::optional<QString> SunucuIstekleri::digerHost(const QList<Snapshot>& liste, const QString& bizim) {
    // Retention groups snapshots by host: writing under another computer's name thins its snapshots,
    // so that name is only offered, never taken unasked.
    if (std::any_of(liste.begin(), liste.end(), [&](const Snapshot& s) { return s.hostname == bizim; }))
        return std::nullopt;
    // The list is oldest first, so walking it backwards meets the newest snapshot first. Example:
    // hosts "A", "B", "" with `bizim` "C" give "B": the empty name is skipped and "B" is newer
    // than "A". A single "C" anywhere in the list would have given none above.
    for (auto it = liste.rbegin(); it != liste.rend(); ++it)
        if (!it->hostname.isEmpty() && it->hostname != bizim) return it->hostname;
    return std::nullopt;
}

// --- Requests of the tab and the card ---

void SunucuIstekleri::bilgiSor() {
    // Copied here on the main thread; the job works on the copy and never reads `model_`, which
    // may change while it runs.
    const SunucuAyari s = model_.ayarlar().sunucu;
    // Example: two quick calls take the numbers 1 and 2. When answer 1 arrives `bilgiNo_` is 2, so
    // it is dropped, yet it still calls bitti() because it was counted.
    const int no = ++bilgiNo_;
    ParolaDeposu* gizli = gizli_;
    arkada(
        this,
        [s, gizli] {
            SunucuBilgisi b;
            b.depo = s.depo();
            b.parolaVar = parolaOku(b.depo, gizli).has_value();
            b.anahtarYolu = s.anahtarYolu();
            b.anahtarDosyasi = QFileInfo::exists(b.anahtarYolu);
            b.acikAnahtarVar = Ssh::acikAnahtar(s).has_value();
            return b;
        },
        [this, no](const SunucuBilgisi& b) {
            if (no == bilgiNo_) { // else a newer question is out
                bilgi_ = b;
                // The full answer also serves parolaVar(), so both views of the keyring agree when
                // bilgiDegisti goes out.
                parola_ = {b.depo, b.parolaVar};
                emit bilgiDegisti();
            }
            bitti();
        });
}

void SunucuIstekleri::bilgiTazele() {
    const SunucuAyari s = model_.ayarlar().sunucu;
    // Without a cached answer nothing is asked here: either a question is already out or
    // bilgiSor() has not been called yet. A password changed in the keyring alone is not noticed,
    // because only the two addresses and the existence of the key file are compared.
    if (bilgi_ && (bilgi_->depo != s.depo() || bilgi_->anahtarYolu != s.anahtarYolu() ||
                   bilgi_->anahtarDosyasi != QFileInfo::exists(s.anahtarYolu()))) {
        // Emptied before asking, so that further calls during redraws fail the test above and do
        // not queue a job each.
        bilgi_.reset();
        bilgiSor();
    }
}

void SunucuIstekleri::parolaSor() {
    const QString depo = model_.ayarlar().sunucu.depo();
    // The address itself marks the question here instead of a number: asked for A and then for B,
    // the answer for A no longer matches and leaves `parola_` alone.
    parolaDeposu_ = depo;
    ParolaDeposu* gizli = gizli_;
    arkada(
        this, [depo, gizli] { return parolaOku(depo, gizli).has_value(); },
        [this, depo](bool var) {
            // The address changed meanwhile: a newer answer follows.
            if (parolaDeposu_ == depo) {
                parola_ = {depo, var};
                emit bilgiDegisti();
            }
            bitti();
        });
}

void SunucuIstekleri::anahtarOlustur() {
    calismaAta(anahtarYapiliyor_, true);
    // ssh-keygen is a child program: never on the main thread.
    arkada(
        this, [] { return Ssh::anahtarOlustur(); },
        [this](const std::optional<QString>& hata) {
            // The flag and the result line are both set before either signal below is emitted, so
            // a listener of one never sees the other outdated. On success the result line keeps
            // its text.
            anahtarYapiliyor_ = false;
            if (hata) durum_ = *hata;
            model_.kaydet();
            // The cached key facts are read again whether or not the creation worked. This raises
            // the count before bitti() lowers it (1, 2, 1), so isleriBekle() also waits for the
            // follow-up.
            bilgiSor();
            emit calismaDegisti();
            emit durumDegisti();
            bitti();
        });
}

void SunucuIstekleri::anahtarSec(const QString& yol) {
    // Resolved at once against the present working folder, so the path that is checked is also the
    // path that is stored.
    const QString tam = QFileInfo(yol).absoluteFilePath();
    // The check runs ssh-keygen: off the main thread.
    arkada(
        this, [tam] { return Ssh::anahtarUygun(tam); },
        [this, tam](const std::optional<QString>& neden) {
            if (neden) {
                durumAta(*neden);
            } else {
                // Stored absolute: the agent runs in another working folder.
                Ayarlar a = model_.ayarlar();
                a.sunucu.anahtar = tam;
                // The settings were read again in this answer, not captured at the start: writing
                // back an older copy would undo changes made while the check ran.
                model_.ayarlarAta(a);
                model_.kaydet();
                Gunluk::yaz(QStringLiteral("Server: existing SSH key selected: ") + tam);
                durumAta(tr("Key selected. If the server already knows this key, you do not need to upload "
                            "it; click Test."));
            }
            bitti();
        });
}

void SunucuIstekleri::dene(TarihBicimi tarih) {
    // One test at a time; the flag is cleared in the answer, so a second click meanwhile is
    // ignored.
    if (deneniyor_) return;
    deneniyor_ = true;
    durum_.reset();
    emit calismaDegisti();
    emit durumDegisti();
    const SunucuAyari kopya = model_.ayarlar().sunucu;
    ParolaDeposu* gizli = gizli_;
    arkada(
        this,
        [kopya, gizli, tarih = std::move(tarih)]() -> std::pair<QString, std::optional<bool>> {
            // The job returns the result line and what it learned of the identity: true for
            // changed, false for unchanged, none when the failure tells nothing and the flag has
            // to stay as it is.
            if (auto hata = Ssh::dene(kopya)) {
                // A refused login may be a changed identity: only the keys tell, and the tab then
                // says where to compare them.
                const auto onayli = Ssh::onayliAnahtar(kopya);
                // The server is asked for its key only when there is a trusted one to compare
                // with; a first contact cannot count as a change.
                const auto simdiki = onayli ? Ssh::sunucuAnahtari(kopya) : std::nullopt;
                if (onayli && simdiki && !Ssh::ayniAnahtar(*onayli, *simdiki))
                    return {tr("The server's identity has changed. Backups are stopped until you click "
                               "“Check Server…” and compare it with the one you trusted."),
                            true};
                return {*hata, std::nullopt};
            }
            if (!parolaOku(kopya.depo(), gizli)) {
                // No password of this repository in a keyring that answers: no repository was made
                // or joined from this computer yet, and nothing has to be entered again.
                std::unique_ptr<ParolaDeposu> sistem;
                // Only built when no store was passed in; the pointer lives until the end of this
                // block, long enough for the query below.
                if (!gizli) sistem = ParolaDepolari::sistem(sistemCalistiricisi(), 10);
                // A missing password means "not set up" only if the store is open. If it is not,
                // the password may exist unread, so the job goes on to the repository check.
                if ((gizli ? gizli : sistem.get())->durum() == ParolaDepoDurumu::acik)
                    return {tr("The connection works, but no repository is set up for this server yet. Click "
                               "“Create New Repository…” to make one, or “Connect to Existing…” to use one "
                               "that is already on the server."),
                            false};
            }
            // With no message the list is set, which the lines below depend on. Twelve snapshots
            // give "Connected. 12 backups in the repository.", followed by the newest one's time
            // if its date can be had.
            const auto [liste, hata] = denetleVeListele(kopya);
            if (hata) return {*hata, false};
            QString sonuc = tr("Connected. %1 backups in the repository.").arg(liste->size());
            if (!liste->isEmpty())
                if (const auto t = liste->last().tarih())
                    sonuc += QLatin1Char(' ') + tr("Newest: %1.").arg(tarih(*t));
            // The login worked: the identity trusted is the server's.
            return {sonuc, false};
        },
        [this](const std::pair<QString, std::optional<bool>>& c) {
            deneniyor_ = false;
            durum_ = c.first;
            if (c.second) kimlikDegistiAta(*c.second);
            emit calismaDegisti();
            emit durumDegisti();
            bitti();
        });
}

// --- Requests of the setup sheets ---

void SunucuIstekleri::sayfaBasla() {
    // Example: a request begun in sheet 3 answers after sheet 4 opened; 3 differs from 4, so it
    // changes no sheet property. For the same reason `calisiyor_` has to be cleared here: that
    // late answer will not do it.
    ++sayfaNo_;
    calisiyor_ = false;
    hata_.reset();
    sunucuAnahtari_.reset();
    oncekiAnahtar_.reset();
    bulunan_.reset();
    emit calismaDegisti();
    emit hataDegisti();
    emit sunucuAnahtariDegisti();
    emit bulunanDegisti();
}

// Callers take `sayfaNo_` for their answer as well; whoever calls this must see that the answer
// clears `calisiyor_` again, since it blocks the confirming and restoring requests.
void SunucuIstekleri::sayfaIsi() {
    calisiyor_ = true;
    hata_.reset();
    emit hataDegisti();
    emit calismaDegisti();
}

void SunucuIstekleri::sayfaSonu(int no, const std::optional<QString>& hata,
                                const std::optional<QString>& basari) {
    // A success reaches the result line even after its sheet was cancelled.
    if (!hata && basari) durumAta(*basari);
    // The busy flag falls before the error or sayfaBitti goes out, so a handler that starts the
    // next step at once is not refused as busy.
    if (no == sayfaNo_) {
        calismaAta(calisiyor_, false);
        if (hata)
            hataAta(*hata);
        else
            emit sayfaBitti();
    }
    // Outside the test on purpose: an answer for a closed sheet was counted too.
    bitti();
}

void SunucuIstekleri::kimlikDegistiAta(bool degisti) {
    // Signals only on a real change, so repeated checks with the same outcome cause no redraw.
    if (kimlikDegisti_ == degisti) return;
    kimlikDegisti_ = degisti;
    emit kimlikDegistiDegisti();
}

bool SunucuIstekleri::sunucuOnayli() {
    return Ssh::sunucuOnayli();
}

QString SunucuIstekleri::yeniParola() {
    return DepoParola::uret();
}

void SunucuIstekleri::acikAnahtarSor() {
    const SunucuAyari s = model_.ayarlar().sunucu;
    arkada(
        this, [s] { return Ssh::acikAnahtar(s); },
        [this](const std::optional<QString>& anahtar) {
            // Trimmed so that a line end from the key's text does not get into what is shown and
            // copied.
            acikAnahtar_ = anahtar ? std::optional<QString>(anahtar->trimmed()) : std::nullopt;
            emit acikAnahtarDegisti();
            bitti();
        });
}

void SunucuIstekleri::kimlikDenetle() {
    const SunucuAyari s = model_.ayarlar().sunucu;
    arkada(
        this,
        [s]() -> std::optional<bool> {
            const auto onayli = Ssh::onayliAnahtar(s);
            // With no trusted key there is nothing to differ from, so the answer is false and
            // clears the flag, unlike the unreachable case below, which leaves it as it was.
            if (!onayli) return false;
            const auto simdiki = Ssh::sunucuAnahtari(s);
            if (!simdiki) return std::nullopt; // unreachable: nothing is known
            return !Ssh::ayniAnahtar(*onayli, *simdiki);
        },
        [this, s](const std::optional<bool>& degisti) {
            // An answer for a server no longer set up says nothing of the current one.
            if (degisti && model_.ayarlar().sunucu.adres == s.adres && model_.ayarlar().sunucu.port == s.port)
                kimlikDegistiAta(*degisti);
            bitti();
        });
}

void SunucuIstekleri::sunucuAnahtariSor() {
    const SunucuAyari s = model_.ayarlar().sunucu;
    const int no = sayfaNo_;
    sayfaIsi();
    arkada(
        this,
        [s] {
            const std::optional<Ssh::SunucuAnahtari> k = Ssh::sunucuAnahtari(s);
            std::optional<Ssh::SunucuAnahtari> onceki;
            // `onceki` is filled only when a trusted key exists and differs from the one just
            // shown; a first contact or an unchanged key leaves it empty.
            if (k)
                if (auto o = Ssh::onayliAnahtar(s); o && !Ssh::ayniAnahtar(*o, *k)) onceki = o;
            return std::make_pair(k, onceki);
        },
        [this,
         no](const std::pair<std::optional<Ssh::SunucuAnahtari>, std::optional<Ssh::SunucuAnahtari>>& c) {
            const auto& [k, onceki] = c;
            if (no == sayfaNo_) {
                calismaAta(calisiyor_, false);
                if (k) {
                    // Both keys are set before their shared signal, since the sheet reads them
                    // together to tell a new server from a changed one.
                    sunucuAnahtari_ = k;
                    oncekiAnahtar_ = onceki;
                    // Only raised here. Lowering it is left to the user's confirmation in
                    // sunucuyuOnayla(), or to a later check that finds the keys equal.
                    if (onceki) kimlikDegistiAta(true);
                    emit sunucuAnahtariDegisti();
                } else {
                    hataAta(tr("The server could not be reached."));
                }
            }
            bitti();
        });
}

void SunucuIstekleri::sunucuyuOnayla() {
    // Needs a key shown by sunucuAnahtariSor() in this sheet and no request still running, because
    // that request could replace the key the user is looking at.
    if (!sunucuAnahtari_ || calisiyor_) return;
    // Exactly the lines fetched for the sheet are confirmed; the server is not asked again, so
    // what the user compared is what gets trusted.
    if (auto hata = Ssh::sunucuyuOnayla(sunucuAnahtari_->satirlar)) {
        hataAta(*hata);
        return;
    }
    if (oncekiAnahtar_)
        Gunluk::yaz(QStringLiteral("Server identity changed and confirmed: ") + sunucuAnahtari_->parmakIzi +
                    QStringLiteral(" (was ") + oncekiAnahtar_->parmakIzi + QLatin1Char(')'));
    else
        Gunluk::yaz(QStringLiteral("Server identity confirmed: ") + sunucuAnahtari_->parmakIzi);
    // The result line is hidden along with the flag, as it may still show the "identity has
    // changed" message of the Test.
    kimlikDegistiAta(false);
    durumAta(std::nullopt);
    model_.kaydet();
    emit sayfaBitti();
}

void SunucuIstekleri::anahtarYukle(const QString& parola, AnahtarYukleme yukle) {
    const SunucuAyari s = model_.ayarlar().sunucu;
    const int no = sayfaNo_;
    sayfaIsi();
    // Becomes null when this object is destroyed. A bare `this` would dangle, because the answer
    // is tied to the life of the model and not of this object.
    QPointer<SunucuIstekleri> kendi(this);
    // Bound to the model: an upload that ends after its sheet (or the tab) went away still ends
    // on its success path.
    arkada(
        &model_,
        [s, parola, yukle = std::move(yukle)] {
            // An empty function selects the system's upload; a given one gets the same settings
            // and password and reports the same way.
            return yukle ? yukle(s, parola) : Ssh::anahtarYukle(s, parola);
        },
        [kendi, no](const std::optional<QString>& hata) {
            if (kendi) kendi->sayfaSonu(no, hata, tr("Key uploaded."));
        });
}

void SunucuIstekleri::depoOlustur(const QString& parola) {
    const SunucuAyari s = model_.ayarlar().sunucu;
    const int no = sayfaNo_;
    sayfaIsi();
    ParolaDeposu* gizli = gizli_;
    Model* m = &model_;
    QPointer<SunucuIstekleri> kendi(this);
    // Bound to the model: the new repository is switched on even when its sheet went away.
    arkada(
        &model_,
        [s, parola, gizli] {
            // The password is stored first and the repository is created by the callback, so a
            // failed creation brings the earlier password back.
            return parolaIleDene(s.depo(), parola, gizli, [s] { return Sunucu::olustur(s); });
        },
        [kendi, m, no](const std::optional<QString>& hata) {
            if (!hata) {
                // Read from the model at answer time and changed in one field, so that other
                // settings edited during the creation survive.
                Ayarlar a = m->ayarlar();
                a.sunucu.etkin = true;
                m->ayarlarAta(a);
                m->kaydet();
            }
            // Without this object there is no sheet, result line or count left to update; the
            // model has already been served above.
            if (kendi)
                kendi->sayfaSonu(
                    no, hata,
                    tr("Repository created. The first backup runs at the next scheduled time, or "
                       "click Back Up to Server Now."));
        });
}

void SunucuIstekleri::depoBul(const QString& parola) {
    const SunucuAyari s = model_.ayarlar().sunucu;
    const int no = sayfaNo_;
    sayfaIsi();
    ParolaDeposu* gizli = gizli_;
    using Bulunan = std::pair<std::optional<QList<Snapshot>>, std::optional<QString>>;
    arkada(
        this,
        [s, parola, gizli]() -> Bulunan {
            std::optional<QList<Snapshot>> liste;
            // The callback captures `liste` by reference, which holds because parolaIleDene()
            // calls it before returning. If the password cannot be stored, the callback does not
            // run and `liste` stays empty beside the error.
            auto hata = parolaIleDene(s.depo(), parola, gizli, [&]() -> std::optional<QString> {
                auto sonuc = denetleVeListele(s);
                liste = std::move(sonuc.first);
                return sonuc.second;
            });
            return {liste, hata};
        },
        [this, no](const Bulunan& b) {
            if (no == sayfaNo_) {
                calismaAta(calisiyor_, false);
                if (b.second) {
                    hataAta(*b.second);
                } else {
                    // An empty repository gives an empty list, not none: depoyuKullan() takes a
                    // set `bulunan_` as proof that the password opened the repository. No
                    // sayfaBitti here, as the user still has to choose how to connect.
                    bulunan_ = b.first.value_or(QList<Snapshot>());
                    emit bulunanDegisti();
                }
            }
            bitti();
        });
}

void SunucuIstekleri::depoyuKullan(const std::optional<QString>& baskaHost) {
    // Refused until depoBul() has answered in this sheet; `bulunan_` is dereferenced below.
    if (!bulunan_ || calisiyor_) return;
    Ayarlar kopya = model_.ayarlar();
    // Works on a copy, so the model receives the adopted settings, the host and the switch in one
    // step and never a half-finished mix.
    Sunucu::sahiplen(kopya, *bulunan_);
    if (baskaHost) {
        // Set after sahiplen(), so the user's choice stands whatever that call left in the field.
        kopya.sunucu.host = *baskaHost;
        Gunluk::yaz(QStringLiteral("Server: this computer continues the backups of host ") + *baskaHost);
    }
    kopya.sunucu.etkin = true;
    model_.ayarlarAta(kopya);
    model_.kaydet();
    durumAta(tr("Connected as “%1”. The next backup only uploads what changed.").arg(kopya.sunucu.hostAdi()));
    emit sayfaBitti();
}

// --- Requests of the restore page ---

void SunucuIstekleri::snapshotlariOku() {
    const SunucuAyari s = model_.ayarlar().sunucu;
    const int no = ++listeNo_;
    using Okuma = std::pair<std::optional<QList<Snapshot>>, QString>;
    arkada(
        this,
        [s]() -> Okuma {
            QString neden;
            auto liste = Sunucu::snapshotlar(s, std::nullopt, &neden);
            return {liste, neden};
        },
        [this, no](const Okuma& o) {
            if (no == listeNo_) {
                // The list is set even after a failure, so none means "not answered yet";
                // `listeHatasi_` is what separates an unreadable repository from one without
                // snapshots.
                liste_ = o.first.value_or(QList<Snapshot>());
                listeHatasi_ = o.first ? std::nullopt : std::optional<QString>(o.second);
                if (!o.first) hataAta(o.second);
                emit listeDegisti();
            }
            bitti();
        });
}

void SunucuIstekleri::klasoruOku(const Snapshot& snapshot, const QString& klasor) {
    // Folder and snapshot id are stored before the job starts, because they also identify the
    // question when the answer comes.
    klasor_ = klasor;
    acikSnapshot_ = snapshot.id;
    // The old entries go at once; otherwise they would stand under the new folder's name until the
    // answer arrives.
    icerik_.reset();
    hata_.reset();
    emit hataDegisti();
    emit icerikDegisti();
    const SunucuAyari s = model_.ayarlar().sunucu;
    const QString id = snapshot.id;
    using Okuma = std::pair<std::optional<QList<SunucuOge>>, QString>;
    arkada(
        this,
        [s, id, klasor]() -> Okuma {
            QString neden;
            auto ogeler = Sunucu::icerik(s, id, klasor, &neden);
            return {ogeler, neden};
        },
        [this, id, klasor](const Okuma& o) {
            // A late answer for a folder or snapshot no longer shown is dropped: the same path in
            // another snapshot holds other items.
            if (klasor_ == klasor && acikSnapshot_ == id) {
                // After a failure the entries are an empty list with the reason in `hata_`, so a
                // view waiting for the list to be set does not wait forever.
                icerik_ = o.first.value_or(QList<SunucuOge>());
                if (!o.first) hataAta(o.second);
                emit icerikDegisti();
            }
            bitti();
        });
}

void SunucuIstekleri::yerineKoy(const Snapshot& snapshot, const QString& rel) {
    // The busy flag is shared with farkliKaydet() and the sheets, so a restore does not start
    // while another such request runs.
    if (calisiyor_) return;
    sayfaIsi();
    const Ayarlar ayarlar = model_.ayarlar();
    const QString ad = QFileInfo(rel).fileName();
    using Sonuc = std::pair<std::variant<GeriYukleme, GeriYukle::Sorun>, QList<GeriYukleme>>;
    Model* m = &model_;
    QPointer<SunucuIstekleri> kendi(this);
    // Bound to the model: a restore that ends after the page went away still updates the records
    // and says how it ended.
    arkada(
        &model_,
        [ayarlar, snapshot, rel]() -> Sonuc {
            auto sonuc = Sunucu::yerineKoy(ayarlar, snapshot, rel);
            // The records are read after the restore and in the same job, so the list handed to
            // the model reflects its outcome.
            return {sonuc, GeriYukle::kayitlar()};
        },
        [kendi, m, ad](const Sonuc& s) {
            // Taken over after a failure as well, and before looking at `kendi`, since the records
            // belong to the model and not to the page.
            m->kayitlarAta(s.second);
            const auto* sorun = std::get_if<GeriYukle::Sorun>(&s.first);
            if (!sorun)
                m->mesajAta(tr("“%1” was put back from the server. The current version was kept next to it.")
                                .arg(ad));
            if (!kendi) return;
            // The error is set before the busy flag falls, so a view that redraws on
            // calismaDegisti already finds the reason.
            if (sorun) kendi->hataAta(sorun->mesaj());
            kendi->calismaAta(kendi->calisiyor_, false);
            kendi->bitti();
        });
}

void SunucuIstekleri::farkliKaydet(const Snapshot& snapshot, const QString& rel, const QString& klasor) {
    if (calisiyor_) return;
    sayfaIsi();
    const Ayarlar ayarlar = model_.ayarlar();
    arkada(
        this,
        [ayarlar, snapshot, rel, klasor] { return Sunucu::farkliKaydet(ayarlar, snapshot, rel, klasor); },
        [this](const std::variant<QString, GeriYukle::Sorun>& sonuc) {
            // Cleared without its signal, which follows at the end; a handler of kaydedildi
            // already finds calisiyor() false.
            calisiyor_ = false;
            if (const auto* sorun = std::get_if<GeriYukle::Sorun>(&sonuc))
                hataAta(sorun->mesaj());
            else {
                // Said here, whatever the file manager does with the request to show it.
                const QFileInfo kayit(std::get<QString>(sonuc));
                // The result is the full path of the saved item: "/a/b/c.txt" is reported as
                // "c.txt" saved in "/a/b".
                model_.mesajAta(tr("“%1” was saved in %2.").arg(kayit.fileName(), kayit.absolutePath()));
                emit kaydedildi(std::get<QString>(sonuc));
            }
            emit calismaDegisti();
            bitti();
        });
}
