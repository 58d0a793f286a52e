#pragma once
// An error as this system reports it to its callers: a domain, a code and the localized text that is
// shown and logged as it stands. The system's own errors are in the domain "Ombrel"; an error of the
// operating system keeps its errno as the code in the domain "POSIX".

#include <QString>

struct OmbrelHatasi {
    int kod = 0;
    QString mesaj;
    QString alan = QStringLiteral("Ombrel");

    // Codes of the "Ombrel" domain.
    static constexpr int silmeReddi = 1;    // a name that is not a copy was given to delete
    static constexpr int adimBasarisiz = 2; // a step of a file operation failed

    bool operator==(const OmbrelHatasi&) const = default;

    // An operating-system error: the errno as the code and its text, after `baglam` (a path or a
    // step word) and ": " when `baglam` is not empty.
    static OmbrelHatasi posix(int hataNo, const QString& baglam = {});
    // The operating system's text for an errno value (thread-safe).
    static QString sistemMetni(int hataNo);
};
