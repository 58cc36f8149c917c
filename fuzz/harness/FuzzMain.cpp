// One libFuzzer harness: the entry chosen when the program is compiled (QUORVEL_FUZZ_ENTRY,
// e.g. fuzz_edit_xml) receives every input the fuzzer makes.
#include "fuzz/FuzzEntries.h"

#include <cstring>

#ifndef QUORVEL_FUZZ_ENTRY
 #error "QUORVEL_FUZZ_ENTRY names the entry this harness drives"
#endif

/** The shared engine and scratch folder are made before the first input, so that their
    start (many seconds on a busy machine) counts against no input's time limit. The process
    that only hands out jobs in fork mode starts none of its own. */
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp ((*argv)[i], "-fork=", 6) == 0)
            return 0;

    fuzz_prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    QUORVEL_FUZZ_ENTRY (data, size);
    return 0;
}
