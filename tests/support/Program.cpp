#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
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

pid_t cocukSurec(pid_t ebeveyn, const QByteArray& ad) {
    for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + d + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray satir = stat.readAll();
        // The name in parentheses may hold blanks; the state and the parent's id follow the last ')'.
        const qsizetype bas = satir.indexOf('('), son = satir.lastIndexOf(')');
        if (bas < 0 || son < bas) continue;
        const QList<QByteArray> alanlar = satir.mid(son + 2).split(' ');
        if (satir.mid(bas + 1, son - bas - 1) == ad && alanlar.size() > 1 && alanlar[1].toInt() == ebeveyn)
            return d.toInt();
    }
    return -1;
}
