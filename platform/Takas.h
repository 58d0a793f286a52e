#pragma once
// Exchanging two items of one file system in one atomic step, so that no reader ever finds either
// name missing or half replaced: how an installed folder gives way to its new version.

#include <QString>
#include <optional>

namespace Takas {

// Exchanges the items at `a` and `b` (files or folders, both must exist, on the same file system),
// atomically. Gives the system error's description on failure, and then nothing has changed.
[[nodiscard]] std::optional<QString> degistir(const QString& a, const QString& b);

} // namespace Takas
