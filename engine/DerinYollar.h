#pragma once
// The files whose path in the copies is too long for rsync to reach the last copy's file through
// --link-dest (it joins that folder and the path into one text, which must stay below PATH_MAX): rsync
// would copy each of them again in every run. The last run's list of them is kept in the state
// folder, and the next run gives them to the large-file copier, which reaches both copies folder by
// folder and links those that did not change.

#include "engine/BuyukDosyalar.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

struct Ayarlar;

namespace DerinYollar {

// True when the file at `rel` (source name, "/", the path below the source) of a dated copy has a
// path in Yol::yedekler() too long for rsync to link to.
bool derinMi(const QString& rel);

// The record of the last finished copy ("derin-yollar.json" in the state folder): its dated name and
// the `rel` of its files that derinMi holds. None when missing or unreadable.
struct Kayit {
    QString kopya;
    QStringList yollar;
};
std::optional<Kayit> oku();
void yaz(const Kayit& kayit);

// The candidates for the copier from the record of the copy each source links to (`tabanlar`): each
// recorded file whose source links to the recorded copy, that is a regular file in its source and in
// that copy, and is not among `mevcut` already, marked `derin`.
std::vector<BuyukDosyalar::Aday> adaylar(const Ayarlar& ayarlar, const std::map<QString, QString>& tabanlar,
                                         const std::vector<BuyukDosyalar::Aday>& mevcut);

// The `rel` of the regular file that one line of rsync's itemized list of the source named `ad`
// placed in the copy (new or changed), when derinMi holds it; none for any other line.
std::optional<QString> satirdaki(const QString& satir, const QString& ad);

} // namespace DerinYollar
