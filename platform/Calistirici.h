#pragma once
// The program runner as a seam: platform implementations and the engines run their child programs
// through it, so that tests can record the calls and script the answers.

#include <QString>
#include <QStringList>
#include <optional>

// The result of running a program to its end.
struct Sonuc {
    int kod = 0;   // exit status; 127 when the program could not start; 128 + n when signal n ended it
    QString cikti; // captured output (UTF-8, invalid bytes replaced); empty when it went to a file
};

class Calistirici {
public:
    virtual ~Calistirici() = default;

    // Runs `program` (absolute path) with `argumanlar` to its end. `girdi` is written to its standard
    // input; `cikti` and `hata` name files that receive the output (appended). Without `cikti` the
    // output is captured; without both, the error output is captured with it.
    virtual Sonuc calistir(const QString& program, const QStringList& argumanlar,
                           const std::optional<QString>& girdi = std::nullopt,
                           const std::optional<QString>& cikti = std::nullopt,
                           const std::optional<QString>& hata = std::nullopt) = 0;
};
