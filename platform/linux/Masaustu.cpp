#include "platform/Masaustu.h"

#include "platform/Surec.h"

#include <QFile>
#include <variant>

namespace Masaustu {

void ac(const QString& adres) {
    const QString program = QStringLiteral("/usr/bin/xdg-open");
    if (!QFile::exists(program)) return;
    SurecIstegi istek;
    istek.program = program;
    istek.argumanlar = {adres};
    istek.yeniOturum = true;
    auto r = Surec::baslat(istek);
    if (auto* pid = std::get_if<pid_t>(&r)) {
        Surec::bitisiBekle(*pid);
        Surec::topla(*pid);
    }
}

} // namespace Masaustu
