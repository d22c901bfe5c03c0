#pragma once

namespace murmela::host {

// The process: returns only when the application exits.
int run(int argc, char** argv);

} // namespace murmela::host
