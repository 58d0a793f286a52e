#pragma once
// The user's settings, one record stored as "ayarlar.json" in the state folder, with the retention
// counts and the rule that names each source folder inside a dated copy.

#include "core/SunucuAyari.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// How many dated copies to keep per hour, day, week, month and year; 0 (or less) sets no limit.
struct Saklama {
    qint64 saatlik = 24;
    qint64 gunluk = 30;
    qint64 haftalik = 12;
    qint64 aylik = 12;
    qint64 yillik = 0;

    bool operator==(const Saklama&) const = default;
    // All five keys required, each a whole number.
    static std::optional<Saklama> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
};

// One source folder and the folder name it has inside a dated copy.
struct KaynakAdi {
    QString ad;
    QString yol;
    bool operator==(const KaynakAdi&) const = default;
};

struct Ayarlar {
    std::optional<QString> diskUUID;
    std::optional<QString> diskSeri;
    QString imajAdi = QStringLiteral("Ombrel.gocryptfs");
    QStringList kaynaklar;
    QStringList haric = varsayilanHaric();
    Saklama saklama;
    bool seyrelt = true;
    QString anahtar = QStringLiteral("com.dravik.ombrel");
    bool otomatikCikar = true;
    qint64 silmeEsigiDosya = 500;
    double silmeEsigiBayt = 5368709120.0;
    std::optional<QString> oncelikListesi;
    std::optional<QString> kurulumBetigi;
    std::optional<QString> kurtulusNotu;
    QStringList oncelikKlasorler;
    QStringList programCikar;
    QStringList programEk;
    QString notMetni;
    SunucuAyari sunucu;
    std::optional<QString> onceKomut;

    bool operator==(const Ayarlar&) const = default;

    static QStringList varsayilanHaric();

    // Each key optional (missing or null keeps the default); any decoding error gives none.
    static std::optional<Ayarlar> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // The settings of Yol::ayarlar(), or the defaults when the file is missing or does not decode
    // (okumaHatasi() tells the two apart). A file that does not decode is never changed here.
    static Ayarlar yukle();
    // None when the settings can be used: the file is missing (the defaults hold) or decodes.
    // Otherwise the file stands there but cannot be read or decoded (empty, cut short, not JSON, a
    // value of the wrong type), and the text says so, naming the file.
    [[nodiscard]] static std::optional<QString> okumaHatasi();
    // Writes the record atomically. Refuses, writing nothing, while the file on disk cannot be read
    // (okumaHatasi()): settings loaded from it are only defaults, and saving them would wipe the
    // user's setup. Gives the error's text on failure.
    [[nodiscard]] std::optional<QString> kaydet() const;

    // For each source folder in order: its name inside a copy (the last path component; a repeated
    // name gets " 2", " 3", ...) and its path.
    std::vector<KaynakAdi> kaynakAdlari() const;
    // The path of the first source whose name is `ad`, or none.
    std::optional<QString> kaynakYolu(const QString& ad) const;

    // Whether a source folder can be backed up under a name: none when it can; otherwise the reason
    // (a last component that is empty, "." or ".." would map onto the copy's root).
    [[nodiscard]] static std::optional<QString> kaynakSorunu(const QString& yol);
};
