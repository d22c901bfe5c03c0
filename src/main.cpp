#include "host/HostApp.h"

int main(int argc, char** argv) {
  return murmela::host::run(argc, argv);
}
