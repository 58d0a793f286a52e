#include "tests/support/Program.h"

#include <QProcess>
#include <QProcessEnvironment>

QString ombrelYolu() {
    return QStringLiteral(OMBREL_CALISTIRILABILIR_YOLU);
}

ProgramSonucu programCalistir(const ProgramIstegi& istek) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = istek.ortam.begin(); it != istek.ortam.end(); ++it) {
        if (it.value())
            e.insert(it.key(), *it.value());
        else
            e.remove(it.key());
    }
    p.setProcessEnvironment(e);
    p.start(istek.program.isEmpty() ? ombrelYolu() : istek.program, istek.argumanlar);
    ProgramSonucu s;
    if (!p.waitForStarted()) return s;
    p.write(istek.girdi);
    p.closeWriteChannel();
    if (!p.waitForFinished(istek.zamanAsimiMs)) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.kod = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + 9;
    s.cikti = p.readAllStandardOutput();
    s.hata = p.readAllStandardError();
    return s;
}

ProgramSonucu ombrel(const QStringList& argumanlar, QHash<QString, std::optional<QString>> ortam) {
    ProgramIstegi istek;
    istek.argumanlar = argumanlar;
    istek.ortam = std::move(ortam);
    return programCalistir(istek);
}
