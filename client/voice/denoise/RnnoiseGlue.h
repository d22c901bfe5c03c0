#ifndef MURMELA_RNNOISE_GLUE_H
#define MURMELA_RNNOISE_GLUE_H

/* The C side of the RNNoise module that wasm2c makes from the npm package: its host imports, and calls
 * into it that turn a trap into an error code instead of a jump through the process. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MurmelaRnnoise MurmelaRnnoise;

/* 0 when the call returned; otherwise a wasm_rt_trap_t. */
typedef int MurmelaRnnoiseTrap;

/* Once per process, before the first load. */
void murmela_rnnoise_init_runtime(void);

/* A new module instance whose memory may grow up to max_bytes; null (and *trap set) on failure. */
MurmelaRnnoise* murmela_rnnoise_load(uint32_t max_bytes, MurmelaRnnoiseTrap* trap);
void murmela_rnnoise_unload(MurmelaRnnoise* module);

MurmelaRnnoiseTrap murmela_rnnoise_malloc(MurmelaRnnoise* module, uint32_t bytes, uint32_t* offset);
MurmelaRnnoiseTrap murmela_rnnoise_free(MurmelaRnnoise* module, uint32_t offset);
/* rnnoise_create with the built-in model. */
MurmelaRnnoiseTrap murmela_rnnoise_create(MurmelaRnnoise* module, uint32_t* state);
MurmelaRnnoiseTrap murmela_rnnoise_destroy(MurmelaRnnoise* module, uint32_t state);
MurmelaRnnoiseTrap murmela_rnnoise_process_frame(MurmelaRnnoise* module, uint32_t state, uint32_t out,
                                                 uint32_t in, float* voiceProbability);

/* The memory's current base and size; both change when the module grows its memory. */
uint8_t* murmela_rnnoise_memory(MurmelaRnnoise* module, uint32_t* size);

const char* murmela_rnnoise_trap_text(MurmelaRnnoiseTrap trap);

#ifdef __cplusplus
}
#endif

#endif
