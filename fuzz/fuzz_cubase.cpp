// libFuzzer target for the Cubase project reader.
#include "ProjectFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return sorvana::projects::fuzzProjectReader(data, size, sorvana::projects::readCubase);
}
