#pragma once
// The wait after wrong passwords at the owner's proof: none for the first three in a row, then one
// that grows with each further one. The count and the end of the wait are kept in the user's state
// folder, so a window started again (a new process) waits as the one before would have.

#include <QJsonValue>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace ParolaBeklemesi {

// The wrong passwords in a row and when the next try may be made.
struct Durum {
    int yanlis = 0;
    double serbest = 0; // seconds since 1970 UTC (Saat::simdi); no wait before it

    QJsonValue toJson() const;
    static std::optional<Durum> fromJson(const QJsonValue& v);
    bool operator==(const Durum&) const = default;
};

// How long the next try waits after `yanlis` wrong passwords in a row.
using Bekleme = std::function<std::chrono::milliseconds(int yanlis)>;

// The policy: how long the next try waits after `yanlis` wrong passwords in a row: none for the first three,
// then 5 s, doubling with each further one up to 5 min.
std::chrono::milliseconds sure(int yanlis);

// The file in the state folder that holds the Durum.
QString yol();

// The Durum at `dosya`; none kept (a missing or unreadable file) is no wrong password. A wait that
// ends further from `simdi` than `bekleme` makes it (the clock was set back) ends that far from it.
Durum oku(const QString& dosya, double simdi, const Bekleme& bekleme = sure);

// Records one more wrong password at `simdi`, its wait `bekleme` long, and gives the new Durum.
// Blocks while the file is written; called off the window's thread.
Durum yanlis(const QString& dosya, double simdi, const Bekleme& bekleme = sure);

// A right password clears the count. Blocks while the file is removed.
void dogru(const QString& dosya);

} // namespace ParolaBeklemesi
