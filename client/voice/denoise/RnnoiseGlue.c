/*
 * Wraps the exports of a wasm2c module so that a trap inside them comes back as a return value.
 * The wrappers for allocation, state handling and frame processing call wasm_rt_impl_try() first,
 * which returns 0 when it arms the jump target and the trap code when the runtime jumps back. The
 * two import functions run in the other direction, called by the module while such a wrapper is
 * active. State and buffer arguments are offsets into the module's linear memory, not C pointers.
 */
#include "RnnoiseGlue.h"

#include "rnnoise.h"
#include "wasm-rt-impl.h"

#include <stdlib.h>
#include <string.h>

#define MURMELA_WASM_PAGE 65536u

/* The module's import object ("a" in the emscripten build): what its two imports need to reach. */
struct Z_a_instance_t {
  Z_rnnoise_instance_t* module;
  // Growth limit in 64 KiB pages; a limit of 64 MiB gives 1024.
  uint32_t maxPages;
};

// Module and imports share one allocation because each points to the other; the struct must not be
// moved or copied after loading.
struct MurmelaRnnoise {
  Z_rnnoise_instance_t module;
  struct Z_a_instance_t imports;
};

/* emscripten_resize_heap: grow to at least requested bytes; 1 on success, 0 when refused. */
u32 Z_aZ_a(struct Z_a_instance_t* imports, u32 requested) {
  wasm_rt_memory_t* memory = &imports->module->w2c_c;
  // Rounds up to whole pages: 65537 bytes become (65537 + 65535) / 65536 = 2 pages. The 64-bit sum
  // keeps requests near 4 GiB from wrapping to a small number.
  const uint64_t wanted = ((uint64_t)requested + MURMELA_WASM_PAGE - 1) / MURMELA_WASM_PAGE;
  if (wanted <= memory->pages)
    return 1;
  if (wanted > imports->maxPages)
    return 0;
  // The runtime takes the number of pages to add, not the new total, and returns the old page
  // count or -1 on failure.
  return wasm_rt_grow_memory(memory, (uint32_t)wanted - memory->pages) != (uint32_t)-1;
}

/* emscripten_memcpy_big: an overlapping copy inside the module's memory. */
void Z_aZ_b(struct Z_a_instance_t* imports, u32 dest, u32 src, u32 count) {
  wasm_rt_memory_t* memory = &imports->module->w2c_c;
  // Added in 64 bits, since a destination of 0xFFFFFFF0 plus 0x20 bytes would wrap to 0x10 in 32
  // bits and pass. The trap call does not return, so the copy below runs only for ranges inside
  // the memory.
  if ((uint64_t)dest + count > memory->size || (uint64_t)src + count > memory->size)
    wasm_rt_trap(WASM_RT_TRAP_OOB);
  memmove(memory->data + dest, memory->data + src, count);
}

void murmela_rnnoise_init_runtime(void) {
  wasm_rt_init();
  Z_rnnoise_init_module();
}

MurmelaRnnoise* murmela_rnnoise_load(uint32_t max_bytes, MurmelaRnnoiseTrap* trap) {
  // volatile: kept across the runtime's longjmp back into this frame.
  MurmelaRnnoise* volatile rnnoise = calloc(1, sizeof(MurmelaRnnoise));
  if (!rnnoise) {
    *trap = WASM_RT_TRAP_EXHAUSTION;
    return NULL;
  }
  // Set before instantiation, because the import functions find the memory and its limit through
  // these fields.
  rnnoise->imports.module = &rnnoise->module;
  rnnoise->imports.maxPages = max_bytes / MURMELA_WASM_PAGE;
  Z_rnnoise_instantiate(&rnnoise->module, &rnnoise->imports);
  *trap = wasm_rt_impl_try();
  if (*trap == 0)
    Z_rnnoiseZ_d(&rnnoise->module);
  // Reached with a nonzero code when the export above trapped; the instance's own memory has to be
  // released before the struct that holds it.
  if (*trap != 0) {
    Z_rnnoise_free(&rnnoise->module);
    free(rnnoise);
    return NULL;
  }
  return rnnoise;
}

void murmela_rnnoise_unload(MurmelaRnnoise* rnnoise) {
  if (!rnnoise)
    return;
  Z_rnnoise_free(&rnnoise->module);
  free(rnnoise);
}

MurmelaRnnoiseTrap murmela_rnnoise_malloc(MurmelaRnnoise* rnnoise, uint32_t bytes, uint32_t* offset) {
  *offset = 0;
  // The jump target is valid only while this function is on the stack, so the wrappers each arm
  // their own instead of relying on an earlier one. A trap skips the assignment and leaves the
  // offset at 0.
  const MurmelaRnnoiseTrap trap = wasm_rt_impl_try();
  if (trap == 0)
    *offset = Z_rnnoiseZ_g(&rnnoise->module, bytes);
  return trap;
}

MurmelaRnnoiseTrap murmela_rnnoise_free(MurmelaRnnoise* rnnoise, uint32_t offset) {
  const MurmelaRnnoiseTrap trap = wasm_rt_impl_try();
  if (trap == 0)
    Z_rnnoiseZ_i(&rnnoise->module, offset);
  return trap;
}

MurmelaRnnoiseTrap murmela_rnnoise_create(MurmelaRnnoise* rnnoise, uint32_t* state) {
  *state = 0;
  const MurmelaRnnoiseTrap trap = wasm_rt_impl_try();
  if (trap == 0)
    *state = Z_rnnoiseZ_f(&rnnoise->module, 0);
  return trap;
}

MurmelaRnnoiseTrap murmela_rnnoise_destroy(MurmelaRnnoise* rnnoise, uint32_t state) {
  const MurmelaRnnoiseTrap trap = wasm_rt_impl_try();
  if (trap == 0)
    Z_rnnoiseZ_h(&rnnoise->module, state);
  return trap;
}

MurmelaRnnoiseTrap murmela_rnnoise_process_frame(MurmelaRnnoise* rnnoise, uint32_t state, uint32_t out,
                                                 uint32_t in, float* voiceProbability) {
  *voiceProbability = 0;
  const MurmelaRnnoiseTrap trap = wasm_rt_impl_try();
  if (trap == 0)
    *voiceProbability = Z_rnnoiseZ_j(&rnnoise->module, state, out, in);
  return trap;
}

uint8_t* murmela_rnnoise_memory(MurmelaRnnoise* rnnoise, uint32_t* size) {
  *size = rnnoise->module.w2c_c.size;
  return rnnoise->module.w2c_c.data;
}

const char* murmela_rnnoise_trap_text(MurmelaRnnoiseTrap trap) {
  switch (trap) {
  case WASM_RT_TRAP_NONE:
    return "no trap";
  case WASM_RT_TRAP_OOB:
    return "out-of-bounds memory access";
  case WASM_RT_TRAP_INT_OVERFLOW:
    return "integer overflow";
  case WASM_RT_TRAP_DIV_BY_ZERO:
    return "integer division by zero";
  case WASM_RT_TRAP_INVALID_CONVERSION:
    return "invalid conversion";
  case WASM_RT_TRAP_UNREACHABLE:
    return "unreachable code";
  case WASM_RT_TRAP_CALL_INDIRECT:
    return "invalid indirect call";
  case WASM_RT_TRAP_EXHAUSTION:
    return "call stack or memory exhausted";
  default:
    return "trap";
  }
}
