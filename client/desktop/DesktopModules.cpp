/*
 * Wires the link store, the link guard and the attachment saver into one context, which owns them
 * as their parent; the store is built first because the guard takes its pointer.
 */
#include "DesktopModules.h"

#include "AttachmentSaver.h"
#include "ExternalLinkGuard.h"
#include "ExternalLinkStore.h"
#include "core/ClientContext.h"

namespace murmela {

void installDesktopModules(ClientContext& context) {
  if (context.hasDesktopModules())
    return;
  auto* links = new ExternalLinkStore(&context);
  auto* guard = new ExternalLinkGuard({context.hostBridge(), links, context.toasts(), context.localization()},
                                      &context);
  // Signing out drops a link that still waits for confirmation.
  context.addSignOutReset(links, [links] { links->clearPendingLink(); });
  auto* saver = new AttachmentSaver(context.hostBridge(), context.messageApi(), &context);
  context.setDesktopModules({links, guard, saver});
}

} // namespace murmela
