#pragma once
// Runs the built executable (or any program) the way a user or the system would, and gives what it
// printed and its exit status.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

struct ProgramSonucu {
    int kod = -1;
    QByteArray cikti;
    QByteArray hata;
};

struct ProgramIstegi {
    QString program; // empty: the built dravik-ombrel
    QStringList argumanlar;
    QHash<QString, std::optional<QString>> ortam; // variables to set (value) or remove (none)
    QByteArray girdi;
    int zamanAsimiMs = 120000;
};

// Arguments and variables reach the program as YolKodu::bayt gives them, so a test can pass a name
// that is not UTF-8.
ProgramSonucu programCalistir(const ProgramIstegi& istek);

// The path of the built executable.
QString ombrelYolu();

// The running child of the process `ebeveyn` whose program name (as /proc/<pid>/stat gives it) is
// `ad`, or -1 when there is none.
pid_t cocukSurec(pid_t ebeveyn, const QByteArray& ad);

// The built executable started with `argumanlar` and this process's environment, in a process group
// of its own (so that a test can stop or kill it with its children); the caller reaps it. -1 when
// it could not start.
pid_t arkadaBaslat(const QStringList& argumanlar);

// Waits until `kosul` holds or the process `pid` (a child of this one) has ended and is reaped;
// gives `kosul` at that moment. Polls what it watches: no time of its own decides the outcome.
bool bekleVeyaBitsin(pid_t pid, const std::function<bool()>& kosul);

// Runs the built executable with these arguments and extra variables (set, or removed with none).
ProgramSonucu ombrel(const QStringList& argumanlar, QHash<QString, std::optional<QString>> ortam = {});
