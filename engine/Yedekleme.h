#pragma once
// The disk backup engine, namespace Yedekleme: including this header names all of it, for callers
// outside engine/ (a file inside engine/ includes the parts it uses). Its parts:
//   engine/Asama.h             the stage file through which the run tells the window its step
//   engine/Karar.h             the user's answer to the backup question and the wait for it
//   engine/GeriGetir.h         bringing marked deleted files back before a backup
//   engine/EskiDuzen.h         moving an image of the old layout into dated copies
//   engine/YedeklemeCalistir.h one run: the entry that takes the lock and its records
//   engine/CalisanKosu.h       which process runs a backup now (the lock's holder)
//   engine/IsKlasoru.h         the run's work folder and the records in it the window reads
//   engine/Akis.h              the flow once the lock is held, a script over its stages:
//                              engine/Prova.h (attach, dry runs), engine/OzetCikar.h (the change
//                              summary), engine/YerAcma.h (room), engine/Esitleme.h (the copy),
//                              engine/Bitis.h (the finish), engine/Cikar.h (the finishing step and
//                              the manual eject), all sharing the run's record engine/Kosu.h
//   engine/RsyncCiktisi.h      the readers of rsync's text output
//   engine/RsyncTemel.h        the options every rsync call of a run starts from
// The stop flag that the run polls is core/Durdurma.h (shared with the server run).

#include "engine/Akis.h"
#include "engine/Asama.h"
#include "engine/CalisanKosu.h"
#include "engine/Cikar.h"
#include "engine/EskiDuzen.h"
#include "engine/GeriGetir.h"
#include "engine/IsKlasoru.h"
#include "engine/Karar.h"
#include "engine/Ozet.h"
#include "engine/OzetCikar.h"
#include "engine/RsyncCiktisi.h"
#include "engine/RsyncTemel.h"
#include "engine/YedeklemeCalistir.h"
