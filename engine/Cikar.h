#pragma once
// The finishing step of a run (detach, compaction, recovery files, eject, one notification) and the
// manual eject.

#include "core/Ayarlar.h"
#include "engine/Kosu.h"

#include <QString>
#include <optional>
#include <utility>

namespace Yedekleme {

// Ends the use of the image and the disk after a decision: detach, compaction when copies were
// deleted, the recovery files after a finished copy (`kurtulus`), eject (unless `ozet` is given and
// ejecting is off), one notification; the recovery archive is the one built ahead in `arsiv` when
// there is one. 0, or 1 when the image could not be detached or the disk not ejected.
int cikar(const Ayarlar& ayarlar, const QString& birim, const QString& imaj, bool budandi,
          const std::optional<QString>& ozet, const std::optional<KurtulusKopyasi>& kurtulus,
          ::Kurtulus::ArsivHazirligi* arsiv);

// The manual eject: refuses while a backup runs (2), otherwise detaches and ejects. The code and the
// message to show; no notification.
std::pair<int, QString> elleCikar();

} // namespace Yedekleme
