#pragma once
// The lasting status of the server backup in "sunucu-durum.json": the last attempt and success, the
// last result, sizes and space, the weekly maintenance dates. Written by the agent, read by all.

#include "core/SonucTuru.h"

#include <QJsonValue>
#include <QString>
#include <optional>

// Times are seconds since 1970-01-01 00:00 UTC; sizes are bytes.
struct SunucuDurum {
    // The repository the record describes, as restic names it; none in a record of an older version,
    // which is taken for the repository set up now.
    std::optional<QString> depo;
    std::optional<double> sonDeneme;
    std::optional<double> sonBasari;
    SonucTuru tur = SonucTuru::bilgi; // stored as its word
    QString baslik;
    QString aciklama;
    std::optional<double> eklenen;
    std::optional<double> islenen;
    std::optional<qint64> dosya;
    std::optional<double> sure;
    std::optional<double> depoBoyutu;
    std::optional<double> sunucuBos;
    std::optional<double> sunucuToplam;
    std::optional<double> sonPrune;
    std::optional<double> sonCheck;
    std::optional<bool> checkTamam;
    bool ilkKosuHizli = false;
    std::optional<double> sonBildirim;
    // How many snapshots without a computer's tag the status last said are kept.
    std::optional<qint64> etiketsizBildirilen;

    bool operator==(const SunucuDurum&) const = default;

    // tur, baslik, aciklama and ilkKosuHizli are required; the rest may be missing or null. A wrong
    // type or a missing required key gives none. An unknown kind word reads as "bilgi", so that the
    // lasting dates survive a word of another version.
    static std::optional<SunucuDurum> fromJson(const QJsonValue& v);
    // Every field; an absent optional one is left out.
    QJsonValue toJson() const;

    // The state folder's "sunucu-durum.json".
    static QString yol();
    // The decoded file, or the default record when it is missing or does not decode. Never fails.
    static SunucuDurum oku();
    // The record of the repository `depo`: the file's when it describes that repository (or names
    // none), else a new record of it, so that another server's last backup, sizes and dates never
    // show or count for this one. The record's `depo` is `depo`.
    static SunucuDurum oku(const QString& depo);
    // A new record of the repository `depo`, written over the file: a repository just created has no
    // backup, whatever the file said of a repository at the same address before.
    static void sifirla(const QString& depo);
    // Writes the whole record atomically; a failure is ignored by design (the file is advisory).
    void yaz() const;

    // The fields in which `yeni` differs from `esas` put over `dosya`: what another writer changed
    // in the file meanwhile stays, unless this one changed the same field.
    static SunucuDurum birlestir(const SunucuDurum& esas, const SunucuDurum& yeni, const SunucuDurum& dosya);
    // Writes this record merged with the file as it is now, read for this record's repository (birlestir with
    // `esas`, the record as this writer last read or wrote it), so that a change another process made since,
    // such as connecting to a repository, is not undone. This record and `esas` become what was written.
    void birlestirYaz(SunucuDurum& esas);
};
