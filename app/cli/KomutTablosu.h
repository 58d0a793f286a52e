#pragma once
// The flag table: each working flag with its arguments and its handler, in the table's order; the
// dispatcher, the check for unknown options and the help all read it. Handlers live in the files of
// their family (KomutlarTemel, ...); a flag joins the table once it works.

#include "app/cli/Komutlar.h"
#include "server/SunucuYedekKosul.h"

#include <vector>

namespace Disk {
struct BaglantiSonucu;
}

namespace Komutlar {

struct Komut {
    QString bayrak;
    QString argumanlar;             // as the help shows them ("COPY PATH"), empty for none
    Isleyici isleyici;              // empty for a flag of the window application ("--gizli")
    const char* aciklama = nullptr; // the help's one line of what it does, translated in context "Komutlar"
};

const std::vector<Komut>& tablo();

// Handlers of the basic family.
int surum(Baglam& b);
int durumKlasoru(Baglam& b);
// "--help": the flag list on the output stream.
int yardim(Baglam& b);

// Handlers of the engine family.
int hataSinifla(Baglam& b);
int gfs(Baglam& b);
int ozet(Baglam& b);
int programlar(Baglam& b);

// The agent, setup and diagnostic commands.
int ajanDurumu(Baglam& b);
int ajanKur(Baglam& b);
int acilis(Baglam& b);
int izinler(Baglam& b);
int baglanti(Baglam& b);
int kaldir(Baglam& b);
// The line of "--baglanti": the state (with its text in quotes), the USB link speed, the serial.
QString baglantiMetni(const Disk::BaglantiSonucu& s);

// The icon, update and support-report commands.
int ikon(Baglam& b);
int guncellemeDene(Baglam& b);
int destekRaporu(Baglam& b);

// The run commands.
int ajan(Baglam& b);
int yedekle(Baglam& b);
int cikar(Baglam& b);

// The backup-store and restore commands.
int ac(Baglam& b);
int kapat(Baglam& b);
int kopyalar(Baglam& b);
int bilgiler(Baglam& b);
int surumler(Baglam& b);
int yerineKoy(Baglam& b);
int farkliKaydet(Baglam& b);
int degistirilmisler(Baglam& b);
int geriAl(Baglam& b);
int copeAt(Baglam& b);
int kopyaSil(Baglam& b);
int sikistir(Baglam& b);
// A keyring's image password that is missing or does not open the backup on the volume at `birim`:
// `hata` (the window's way, through Settings) and the command line's own way to store it again, with
// --imaj-kur. Any other text as it is.
QString parolaYolu(const QString& hata, const QString& birim);

// Creates the image on the volume mounted at the argument with the password read from standard input,
// and records the volume and the image name in the settings.
int imajKur(Baglam& b);
// The administrator's helper mode (run as root through pkexec): prepares the volume mounted at
// VOLUME for its own encryption, every step, printing "STEP: words" for the one that failed.
int birimHazirla(Baglam& b);
int kurtulusYaz(Baglam& b);

// The server backup commands.
int sunucuYedekle(Baglam& b);
int sunucuDurum(Baglam& b);
int sunucuZamani(Baglam& b);
int sunucuCalismaSeti(Baglam& b);

// One server backup run in this process, with the process's stop handling armed first; `elle` for
// a run the user asked for. Gives the run's status.
int sunucuCalistir(bool elle);
// The working set of the settings, its priority list read with its includes expanded.
SunucuYedek::CalismaSeti calismaSeti(const Ayarlar& ayarlar);

// The server commands.
int depoParolasi(Baglam& b);
int sunucuOlustur(Baglam& b);
int sunucuSnapshotlar(Baglam& b);
int sunucuLs(Baglam& b);
int sunucuYerineKoy(Baglam& b);
int sunucuBaglan(Baglam& b);
int sunucuAnahtar(Baglam& b);

} // namespace Komutlar
