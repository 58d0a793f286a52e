#pragma once
// A restore or a save elsewhere that is under way: written into the state folder before the copy
// begins and removed once the item stands under its name, so that one cut off by a kill or a crash
// is found at the next start and finished or undone (GeriYukle::yarimKalanlariBitir).

#include "core/GeriYukleme.h"

#include <QJsonValue>
#include <QString>
#include <optional>

struct YarimGeriYukleme {
    // The steps: the copy into `gecici` runs and nothing else has changed; the copy is whole and the
    // item at the target is being renamed to its kept name and `gecici` to the target; a save
    // elsewhere copies into `gecici` (nothing to keep, no record).
    static inline const QString kopyalaniyor = QStringLiteral("kopyalaniyor");
    static inline const QString yerlesiyor = QStringLiteral("yerlesiyor");
    static inline const QString kaydediliyor = QStringLiteral("kaydediliyor");

    GeriYukleme kayit; // the record the restore appends; `damgali` is set once the kept name is chosen
    QString gecici;    // the temporary item's path, beside kayit.hedef in the same folder
    QString asama = kopyalaniyor;

    bool operator==(const YarimGeriYukleme&) const = default;
    // The record's keys with "gecici" and "asama"; every one required but "damgali".
    static std::optional<YarimGeriYukleme> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
};
