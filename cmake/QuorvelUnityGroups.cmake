# Unity batches that stay put as files come and go.
#
# quorvel_unity_groups(<target> <groups>) compiles the target's C++ sources in <groups>
# batches (CMake's unity build, group mode): each file goes to the batch its path (relative
# to the checkout) hashes to. Adding, removing or editing a file recompiles only its own
# batch, where batches cut by count (CMake's batch mode) shift every later file into another
# batch. Files marked SKIP_UNITY_BUILD_INCLUSION, or with options or definitions of their
# own, compile alone. Call it in the folder that made the target, after the files' own
# properties are set. Files of one batch are one translation unit: their unnamed namespaces
# and file-level `using namespace` meet, so names there must not clash (a file whose names
# meet another's is best mended by qualifying them; failing that it may compile alone).
function(quorvel_unity_groups target groups)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    string(FIND "${path}" "${PROJECT_BINARY_DIR}/" in_build)
    if(in_build EQUAL 0)
      file(RELATIVE_PATH path "${PROJECT_BINARY_DIR}" "${path}")
      set(path "<build>/${path}")
    else()
      file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
    endif()
    string(MD5 hash "${path}")
    string(SUBSTRING "${hash}" 0 7 hash)
    math(EXPR group "0x${hash} % ${groups}")
    set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${group}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
