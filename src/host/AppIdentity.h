/*
 * Holds the constants that name the application and size its window. They are inline, so all
 * including files share one definition, and MURMELA_VERSION must expand to a string literal.
 */
#pragma once

#include <QSize>
#include <QString>

namespace murmela::host {

// Fixed at build time.
inline const QString kProductName = QStringLiteral("Murmela");
inline const QString kVersion = QStringLiteral(MURMELA_VERSION);
inline const QString kBundleIdentifier = QStringLiteral("com.plomi.murmela.beta");
inline const QString kMainWindowLabel = QStringLiteral("main");
inline const QString kDeepLinkScheme = QStringLiteral("murmela");
inline const QString kHiddenFlag = QStringLiteral("--hidden");

inline constexpr QSize kInitialWindowSize{1280, 800};
inline constexpr QSize kMinimumWindowSize{900, 600};

} // namespace murmela::host
