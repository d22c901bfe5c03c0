#pragma once

#include <QString>

#include <optional>

namespace murmela::host {

// The system's opener for links: "xdg-open" on Linux and other Unix desktops, "open" on macOS.
QString defaultOpenCommand();

// Starts `program` with the link as its one argument (no shell, so nothing in the link is interpreted)
// and does not wait for it. The failure message when it cannot be started.
std::optional<QString> openUrlInDefaultBrowser(const QString& url,
                                               const QString& program = defaultOpenCommand());

} // namespace murmela::host
