// The host with the diagnostics of Diagnostics.h: screenshots of named states and the workspace timing
// of the start-up benchmark. Never installed.
#include "Diagnostics.h"
#include "host/HostApp.h"

int main(int argc, char** argv) {
  return murmela::host::run(argc, argv, murmela::diagnostics::installDiagnostics);
}
