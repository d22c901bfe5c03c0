#pragma once

namespace murmela::service {

struct ServiceContext;

// Demo users, two servers and some history. Runs once per data dir; later runs change nothing.
void seedDemo(ServiceContext& ctx);

} // namespace murmela::service
