#pragma once
// Runs the built executable (or any program) the way a user or the system would, and gives what it
// printed and its exit status.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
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

// Runs the built executable with these arguments and extra variables (set, or removed with none).
ProgramSonucu ombrel(const QStringList& argumanlar, QHash<QString, std::optional<QString>> ortam = {});
