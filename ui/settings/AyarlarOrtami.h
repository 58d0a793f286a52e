#pragma once
// What the settings window asks of the system, passed in so that tests hold each part: the
// volumes and their mount changes, the agent, the permission panes, the uninstall, the image
// creation, the open panels and alerts, the program discovery and the log. An empty function takes
// the system's own (sistemAyarlarOrtami fills them).

#include "app/model/Birim.h"
#include "core/Ayarlar.h"
#include "core/Izinler.h"
#include "engine/Program.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class QWidget;

// An open panel: folders or files, one or several, with its confirm button's text.
struct PanelIstegi {
    bool klasor = true;    // folders, else files
    bool coklu = false;    // several at once
    QString dugme;         // the confirm button's text; empty: the panel's own
    QString baslangic;     // the folder it starts in; empty: the home folder
    QStringList filtreler; // name filters of files ("*.desktop"); empty: every file
    bool gizliDosyalar = false;
};

// An alert: its message, informative text and buttons (the first the default one).
struct UyariIstegi {
    QString mesaj;
    QString bilgi;
    QStringList dugmeler; // in order; the first is the default (Return) button
    int iptal = -1;       // the button that Escape presses; -1: none but closing
    int yikici = -1;      // a button drawn as destructive; -1: none
};

struct AyarlarOrtami {
    // The volumes that can serve as a backup disk (Kurulum::disBirimler).
    std::function<std::vector<Birim>()> birimler;
    // Calls `degisti` on the main thread whenever a volume is mounted or unmounted, for as long as
    // `sahip` lives (the mount table's change notification).
    std::function<void(QObject* sahip, std::function<void()> degisti)> baglamaIzle;
    // Whether anything (even a dangling link) is at a path.
    std::function<bool(const QString&)> varMi;

    // The background agent: installed for this executable, its approval, installing it.
    std::function<bool()> ajanKurulu;
    std::function<AjanDurumu()> ajanDurumu;
    // Whether only the running window application starts the agent (no service manager).
    std::function<bool()> ajanDogrudan;
    std::function<std::optional<QString>()> ajaniKur;

    // The system's panes: full disk access, login items, notification settings; asking for the
    // notification permission (the answer on any thread).
    std::function<void()> tamDiskAyari;
    std::function<void()> arkaPlanAyari;
    std::function<void()> bildirimAyari;
    std::function<void(std::function<void(bool)>)> bildirimIste;
    // Shows a folder in the file manager.
    std::function<void(const QString&)> klasorAc;
    // The state folder (Yol::durum).
    std::function<QString()> durumKlasoru;

    // Uninstalls (agent, login item, state folder, the program); none on success, else the text
    // to show. Blocking; run on the main thread after the user confirmed.
    std::function<std::optional<QString>()> kaldir;
    // Ends the application after a successful uninstall.
    std::function<void()> cik;

    // Why a volume cannot hold backups (FAT, exFAT, NTFS), or none.
    std::function<std::optional<QString>(const Birim&)> birimSorunu;
    // The image name a new image on the volume gets: the settings' own, or the name of the kind the
    // volume offers while the settings still hold the default and nothing of that name is there.
    std::function<QString(const Birim&, const Ayarlar&)> imajAdi;
    // The administrator commands a volume needs before an image of that name can be made there
    // (one line each), empty when none; and preparing it with the administrator's password (none
    // on success, else the sentence to show, never a program's raw words). Blocking; called off the
    // main thread. Whether an administrator can be asked on this machine at all (pkexec) to run
    // this program, which must be root's alone.
    std::function<QStringList(const Birim&, const Ayarlar&)> yoneticiKomutlari;
    std::function<std::optional<QString>(const Birim&)> yoneticiOlarakHazirla;
    std::function<bool()> yoneticiSorulabilir;
    // Stores the password and creates the image (Kurulum::imajKur); none on success, else the text
    // to show. Blocking; called off the main thread on copies.
    std::function<std::optional<QString>(const Birim&, const Ayarlar&, const QString&)> imajKur;

    // The open panel: the chosen paths, or none when cancelled. The alert: the index of the
    // pressed button, -1 when it was closed otherwise.
    std::function<std::optional<QStringList>(const PanelIstegi&)> panel;
    std::function<int(const UyariIstegi&)> uyari;

    // The program discovery (blocking, off the main thread) and the list the engine will write.
    std::function<std::vector<Program>()> programBul;
    std::function<std::vector<Program>(const Ayarlar&, const std::optional<std::vector<Program>>&)>
        programSecili;

    // One line of the system's log (Gunluk::yaz).
    std::function<void(const QString&)> gunluk;

    // The Server tab's view; none leaves a placeholder page in its place.
    std::function<QWidget*()> sunucuSekmesi;
};

// `o` with every empty function replaced by the system's own.
AyarlarOrtami sistemAyarlarOrtami(AyarlarOrtami o = {});
