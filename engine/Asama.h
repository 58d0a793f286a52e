#pragma once
// The stage file "asama" of the state folder: the one line through which the disk backup engine tells
// the window process which step it is in and, when idle, how the run ended. The engine writes it and
// the window reads it, both through this file.

#include <QString>
#include <optional>

namespace Yedekleme {

// The step of a run, stored as its word.
enum class Asama {
    basliyor,    // "basliyor": the run took the lock
    prova,       // "prova": the dry runs
    soru,        // "soru": waiting for the user's answer
    once,        // "once": the before-backup command
    esitleme,    // "esitleme": the copy
    budama,      // "budama": thinning old copies
    cikariliyor, // "cikariliyor": detaching and ejecting
    sikistirma,  // "sikistirma": compacting the image
    kurtulus,    // "kurtulus": writing the recovery files
    bosta,       // "bosta": no run; the detail tells how the last one ended
    bilinmeyen,  // a word this version does not know (a newer engine's); never written
};

// How a run ended, the detail of the idle stage.
enum class KosuSonucu {
    bitti,      // "bitti": a copy was made
    hata,       // "hata": it failed
    iptal,      // "iptal": nothing to do, or no backup wanted now
    ertelendi,  // "ertelendi": the user postponed it
    durduruldu, // "durduruldu": stopped by a signal
};

QString metin(Asama asama);
QString metin(KosuSonucu sonuc);
// The value of a stored word; none for any other word.
std::optional<Asama> asamaCoz(const QString& metin);
std::optional<KosuSonucu> kosuSonucuCoz(const QString& metin);

// One line of the stage file, read back.
struct AsamaSatiri {
    Asama asama = Asama::bosta;
    qint64 zaman = 0;                // whole seconds since 1970 when it was written
    QString ayrinti;                 // the detail: the idle stage's outcome word, else the writer's pid
    std::optional<KosuSonucu> sonuc; // of the idle stage: how the run ended (none: a word not known)

    bool operator==(const AsamaSatiri&) const = default;
};

// The line for a stage: the word, a tab, `zaman` (seconds since 1970) truncated toward zero, a tab,
// the detail or else this process's id, and a line feed.
QString asamaSatiri(Asama asama, const std::optional<QString>& ayrinti, double zaman);

// Reads one line as asamaSatiri writes it (the line feed may be missing). None with the reason in
// `hata` for a line of another shape, an unknown stage word or a time that is no whole number. An
// idle stage with an unknown outcome word still reads, without `sonuc`.
std::optional<AsamaSatiri> asamaSatiriCoz(const QString& satir, QString* hata = nullptr);

// The stage file as the window takes it, field by field, so that a line of another version still
// tells what it can: the stage of the first field (`bilinmeyen` for a word not known, also for an
// empty line), the time when the second field reads as a number (none: the reader takes the moment
// of reading), and the outcome when the stage is idle and a third field names a known outcome.
struct AsamaAlanlari {
    Asama asama = Asama::bilinmeyen;
    std::optional<double> zaman;     // seconds since 1970
    std::optional<KosuSonucu> sonuc; // only of the idle stage

    bool operator==(const AsamaAlanlari&) const = default;
};
AsamaAlanlari asamaAlanlari(const QString& metin);

// Replaces Yol::asama() with the line of the stage at the current time, atomically (a uniquely named
// sibling renamed over it), so a reader sees the old line or the new one, never part of one. A failed
// write is ignored and keeps the previous line. In test mode, the stage that OMBREL_ASAMADA_DUR names
// waits for the stop flag before it returns.
void asama(Asama asama, const std::optional<QString>& ayrinti = std::nullopt);
// The same at a given time, for tests.
void asama(Asama asama, const std::optional<QString>& ayrinti, double zaman);
// The idle stage with the run's outcome.
void bosta(KosuSonucu sonuc);

// The stage file as it stands; none with the reason in `hata` when it is missing, unreadable or
// does not read (see asamaSatiriCoz).
std::optional<AsamaSatiri> asamaOku(QString* hata = nullptr);

} // namespace Yedekleme
