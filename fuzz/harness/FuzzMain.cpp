// One libFuzzer harness: the entry chosen when the program is compiled (QUORVEL_FUZZ_ENTRY,
// e.g. fuzz_edit_xml) receives every input the fuzzer makes.
#include "fuzz/FuzzEntries.h"

#ifndef QUORVEL_FUZZ_ENTRY
 #error "QUORVEL_FUZZ_ENTRY names the entry this harness drives"
#endif

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    QUORVEL_FUZZ_ENTRY (data, size);
    return 0;
}
