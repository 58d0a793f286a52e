#pragma once
// A scripted image tool for tests: records every call and keeps the attachment that the calls leave.

#include "platform/ImajAraci.h"

#include <QStringList>
#include <deque>
#include <map>

class KayitImajAraci final : public ImajAraci {
public:
    enum class Hal { yok, okuma, yazma };

    // What the calls did, one line each: "olustur IMAJ", "bagla IMAJ HEDEF [ro]", "ayir HEDEF [tembel]",
    // "esitle", "hazirla BIRIM". Passwords are kept apart in `parolalar`.
    QStringList kayit;
    QStringList parolalar;
    // The attachment at the mount point; a successful bagla sets it, a successful ayir clears it.
    Hal hal = Hal::yok;
    // Scripted results, used in order; when a list is empty the call succeeds.
    std::deque<Sonuc> baglaSonuclari;
    std::deque<Sonuc> olusturSonuclari;
    std::deque<Sonuc> ayirSonuclari;
    // What baglamalar() lists, and the mount points that are dead.
    std::vector<ImajBaglamasi> listelenen;
    QStringList olular;
    // The kinds tur() answers (yok for any other path), what destek() answers, and hazirla's results
    // in order (success when empty; a success makes the volume `fscrypt`).
    std::map<QString, ImajTuru> turler;
    BirimDestegi destegi;
    std::deque<Sonuc> hazirlaSonuclari;

    Sonuc olustur(const QString& imaj, const QString& parola) override;
    Sonuc bagla(const QString& imaj, const QString& hedef, const QString& parola, bool salt) override;
    Sonuc ayir(const QString& hedef, bool tembel) override;
    std::vector<ImajBaglamasi> baglamalar(const QString& imaj, const QString& hedef) override;
    bool canli(const QString& hedef) override;
    void esitle(const QString& hedef) override;
    ImajTuru tur(const QString& imaj) override;
    BirimDestegi destek(const QString& birim) override;
    Sonuc hazirla(const QString& birim) override;
};
