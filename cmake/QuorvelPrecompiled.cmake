# One precompiled header (cmake/QuorvelPrecompiled.h: the standard library and the JUCE
# module headers) built once, by a small target of its own with the flags every project
# target compiles with, and reused by all of them. A unit whose own flags make the header
# unusable (another optimisation option, say) reads the plain header instead: slower, never
# wrong.
option(QUORVEL_PRECOMPILED_HEADER "Share one precompiled header between the project's targets" ON)

set(QUORVEL_PRECOMPILED_HEADER_FILE "${CMAKE_CURRENT_LIST_DIR}/QuorvelPrecompiled.h")
add_library(quorvel_pch STATIC "${CMAKE_CURRENT_LIST_DIR}/QuorvelPrecompiled.cpp")
target_link_libraries(quorvel_pch PRIVATE quorvel_juce)
target_compile_options(quorvel_pch PRIVATE -fno-omit-frame-pointer)
if(QUORVEL_PRECOMPILED_HEADER)
  target_precompile_headers(quorvel_pch PRIVATE "${QUORVEL_PRECOMPILED_HEADER_FILE}")
endif()

# Programs compile position-independent executables (-fPIE), which a header precompiled for
# libraries (-fPIC) does not serve, and each program has definitions of its own (the tests'
# GoogleTest settings): a program compiles the header for itself.
function(quorvel_use_precompiled_header_in_program target)
  if(QUORVEL_PRECOMPILED_HEADER)
    target_precompile_headers(${target} PRIVATE "${QUORVEL_PRECOMPILED_HEADER_FILE}")
  endif()
endfunction()

function(quorvel_use_precompiled_header)
  if(QUORVEL_PRECOMPILED_HEADER)
    foreach(target IN LISTS ARGN)
      target_precompile_headers(${target} REUSE_FROM quorvel_pch)
    endforeach()
  endif()
endfunction()
