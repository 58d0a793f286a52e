#pragma once
// Running an image tool with what it must never find in a file (a password, a key, a held folder)
// handed over through descriptors of the child alone.

#include "platform/Calistirici.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace BellekliSurec {

// A descriptor of this process only (close-on-exec), holding `veri`, read from its start; -1 when it
// cannot be made.
int bellekDosyasi(const QByteArray& veri);

struct Istek {
    QString program;         // absolute path
    QStringList argumanlar;  // the child reaches `ekler` as /proc/self/fd/3, 4, ...
    QByteArray girdi;        // its standard input, from memory
    QList<int> ekler;        // the caller's descriptors, kept open by the caller
    bool yeniOturum = false; // a session of its own (a daemon that must outlive our process group)
    int olumSinyali = 0;     // SurecIstegi::olumSinyali
};

// Runs the request to its end and reads its output and errors together until every holder of them
// has closed them (a daemon it leaves must let them go). 127 when it could not start.
Sonuc calistir(const Istek& istek);

} // namespace BellekliSurec
