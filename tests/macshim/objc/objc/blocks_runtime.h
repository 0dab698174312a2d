#pragma once
// GNUstep's headers include the blocks runtime of the objc2 runtime, which Debian builds GNUstep
// without. Only the two calls that block copies need.
#ifdef __cplusplus
extern "C" {
#endif
void* _Block_copy(const void* block);
void _Block_release(const void* block);
#ifdef __cplusplus
}
#endif
