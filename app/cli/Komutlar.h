#pragma once
// The command line: when the first argument is one of the flags, the process runs that one command
// and ends. Each command is a handler that writes to the streams it is given and returns its status.
// Namespace Komutlar has two parts: this header (the entry and the shared context) and
// app/KomutTablosu.h (the flag table and the handlers).

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

struct Ayarlar;

namespace Komutlar {

// Exit statuses shared by every command.
enum Durum : int { Basari = 0, Basarisiz = 1, YedekCalisiyor = 2, GuncellemeYok = 3, EksikArguman = 64 };

// What a handler gets: the arguments (the flag first), the settings loaded once, the output streams.
struct Baglam {
    QStringList argumanlar;
    Ayarlar& ayarlar;
    QTextStream& cikti;
    QTextStream& hata;
    QTextStream& girdi;
    // The argument at a position (1 = the first after the flag). When missing, writes
    // "missing argument" to the error stream and ends the command with status 64.
    QString arg(int sira) const;
    // Reports a failed operation's error: its text and a line feed on the error stream; gives 1.
    int hataVer(const QString& aciklama) const;
    // Reports an operation's error text as hataVer does: standard output holds only the command's
    // answer, so that a JSON command's output is JSON or nothing; gives 1.
    int basarisiz(const QString& metin) const;
    // Prints a value as JSON: pretty-printed, keys sorted, "/" not escaped, then a line feed. A byte
    // of a name that is not UTF-8 (carried as YolKodu carries it) is written as the text "\xNN" (two
    // lowercase hex digits), which every JSON reader takes; the bytes stay inside the program.
    void json(const QJsonValue& deger) const;
    // Prints a path and a line feed, byte for byte as the file system names it.
    void yol(const QString& yol) const;
};

using Isleyici = std::function<int(Baglam&)>;

// The two common refusals, printed on the error stream: another run holds the lock (status 2), the
// backup disk of the settings is not mounted (status 1).
extern const QString yedekCalisiyor;
extern const QString diskYok;
// Said instead where the settings name no disk at all (none set up yet, or the password of the
// backup on a disk was refused when joining it), whatever is plugged in.
extern const QString diskSecilmedi;

// The flags that run a command, in the table's order.
const QStringList& bayraklar();

// Every flag of the program with its arguments and its one line of what it does, one a line in the
// table's order ("  --surumler PATH    the distinct versions of PATH across the copies (JSON)").
QString bayrakListesi();

// The first word that begins with "--" and is no flag of the program, or none. Qt's own options
// ("-platform offscreen", "--platform offscreen", "-style=Fusion", with the words they take), words
// of one dash and the rest (file names) are not options here.
std::optional<QString> bilinmeyenSecenek(const QStringList& argumanlar);

// True when the command line answers these arguments, not the window application: the first names
// a command, or a word is an unknown option.
bool komutSatiri(const QStringList& argumanlar);

// Runs the command of the first argument with the given streams and gives its exit status. Without
// a command, an unknown option gets "unknown option WORD" and the flag list on the error stream;
// either way the status is 64.
int yurut(const QStringList& argumanlar, QTextStream& cikti, QTextStream& hata, QTextStream& girdi);

// Runs the command with the process's standard streams and ends the process with its status.
[[noreturn]] void calistir(const QStringList& argumanlar);

} // namespace Komutlar
