#pragma once
// The driver of the update engine without any window ("--guncelleme-dene"): checks, downloads and
// installs without asking, prints one line per step and gives a status that tells the outcome.

#include "app/update/Guncelleyici.h"

#include <QTextStream>

namespace SessizSurucu {

// Exit statuses.
enum : int { Kuruldu = 0, Hata = 1, ZamanAsimi = 2, GuncellemeYok = 3 };

// Runs the whole silent update with the engine's settings and an event loop of its own (a
// QCoreApplication is made when the process has none). Prints "denetleniyor", "bulundu <version>
// (<build>)", "indiriliyor", "açılıyor", "kuruluyor", "kuruldu", or "güncelleme yok", or "HATA "
// and the reason; each line is flushed at once. When nothing decisive happened within `sureMs` (the
// check or the download stalled) it prints "HATA zaman aşımı"; an installation under way is always
// waited for. It never waits for a running backup.
int calistir(QTextStream& cikti, Guncelleyici::Ayar ayar, int sureMs);

// The same with this copy's settings; the limit is 120 s (OMBREL_GUNCELLEME_SN in test mode).
// Refuses a copy for which updates are off (Guncelleyici::etkin).
int calistir(QTextStream& cikti);

} // namespace SessizSurucu
