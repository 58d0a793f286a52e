#pragma once
// The agent's setting of a test build: an install prefix under the test's folder whose identifier
// is a test build's, allowed to touch its own jobs (OMBREL_AJAN_DENE), with the jobs kept by a
// recording service manager whose unit folder is the test home's.

#include "app/agent/KurulumAjan.h"
#include "platform/fake/KayitAjanServisi.h"
#include "tests/support/GeciciOrtam.h"

#include <functional>

// Writes the prefix into `ortam` and points the environment at it; `servis` (which outlives the
// answer) keeps the jobs, `dogrudan` is the direct mode's start. No backup run is live and waits
// return at once.
Kurulum::AjanOrtami denemeAjanOrtami(
    GeciciOrtam& ortam, KayitAjanServisi& servis, std::function<void()> dogrudan = [] {});
