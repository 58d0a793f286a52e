#include "platform/UykuEngeli.h"

#include "platform/Surec.h"

#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <variant>

// systemd-inhibit holds an idle inhibitor for as long as the program it runs. That program is cat
// reading a pipe whose writing end only we hold: when we end it, or when this process dies in any
// way, cat sees the end of its input and the inhibitor goes with it.
UykuEngeli::UykuEngeli(const QString& neden) {
    const QString program = QStringLiteral("/usr/bin/systemd-inhibit");
    if (!QFile::exists(program)) return;
    int boru[2];
    if (::pipe2(boru, O_CLOEXEC) != 0) return;
    int bos = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    SurecIstegi istek;
    istek.program = program;
    istek.argumanlar = {QStringLiteral("--what=idle"), QStringLiteral("--who=Dravik Ombrel"),
                        QStringLiteral("--why=") + neden, QStringLiteral("--mode=block"),
                        QStringLiteral("/bin/cat")};
    istek.girdi = boru[0];
    istek.cikti = istek.hata = bos;
    istek.yeniGrup = true;
    auto r = Surec::baslat(istek);
    ::close(boru[0]);
    if (bos >= 0) ::close(bos);
    if (auto* pid = std::get_if<pid_t>(&r)) {
        pid_ = *pid;
        yazUc_ = boru[1];
    } else {
        ::close(boru[1]);
    }
}

UykuEngeli::~UykuEngeli() {
    birak();
}

void UykuEngeli::birak() {
    if (pid_ <= 0) return;
    ::close(yazUc_);
    yazUc_ = -1;
    Surec::bitisiBekle(pid_);
    Surec::topla(pid_);
    pid_ = -1;
}
