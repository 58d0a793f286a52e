#pragma once
// The user's answer to the backup question, "is/karar.json" in the state folder: the window process
// writes it, the engine waits for it.

#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

// What the user chose, stored as its word.
enum class KararIslemi {
    yedekle, // "yedekle": back up now
    cikar,   // "cikar": eject the disk without a backup
    iptal,   // "iptal": not now; every other word reads as this
};

struct Karar {
    KararIslemi islem = KararIslemi::iptal;
    std::vector<qint64> sec; // numbers of the deleted files to bring back before the backup

    bool operator==(const Karar&) const = default;
    // Both keys required; a missing key or a wrong type gives none. An "islem" word other than
    // "yedekle" and "cikar" reads as "iptal", the safe answer.
    static std::optional<Karar> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    // The word of an action, and the action of a word ("iptal" for any other word).
    static QString metin(KararIslemi islem);
    static KararIslemi islemCoz(const QString& metin);
};

// What the wait depends on, so that tests can hold the clock and the stop.
struct KararBekleme {
    double sure = 7200;                 // seconds until the answer is "iptal"
    std::function<double()> saat;       // seconds, monotonic enough; empty: the system clock
    std::function<void(double)> uyu;    // sleeps that many seconds; empty: the thread sleeps
    std::function<bool()> durdu;        // the run was stopped; empty: never
    std::function<void()> uygulamayiAc; // brings the window up; empty: the default below
};

namespace Yedekleme {

// The decision file's path: the work folder + "/karar.json".
QString kararYolu();

// Writes the decision file atomically, creating the work folder; the error's text on failure. The
// window process writes the user's answer through it.
[[nodiscard]] std::optional<QString> kararYaz(const Karar& karar);

// The decision file as it stands, or none while it is missing, partial or incomplete.
std::optional<Karar> kararOku();

// Blocks until the user answers, the run is stopped or `b.sure` seconds have passed; the last two give
// "iptal" with an empty list. In test mode OMBREL_CEVAP (with OMBREL_SEC, whole numbers separated by
// ",", others skipped) answers at once; outside test mode both are ignored. Otherwise the window is
// brought up, then the decision file is read once a second; a missing, partial or incomplete file is
// no answer yet.
Karar kararBekle(const KararBekleme& b = {});

// The default way to bring the window up: when running from an install prefix and not in test mode,
// starts the program detached in a session of its own (its single instance raises an open window).
// Failures are ignored.
void pencereyiAc();
// Starts `program` so: detached in a session of its own, its standard streams on the null device
// (never this process's, which a reader of the command's output waits on to their end), outliving
// this process. Gives its process id, or none when it could not start.
std::optional<pid_t> pencereBaslat(const QString& program);

} // namespace Yedekleme
