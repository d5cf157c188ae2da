# The program's folders are layers, each a static library that links only the layers below it.
#
# Every source includes the program's headers by folder ("data/dmUnit.h", "ui/Dialogs.h"). A layer
# does not see src/ as a whole: its include path holds one folder per layer it links, each a link to
# that folder alone (build/layers/<name>/<name> -> src/<name>). So a file of a lower layer that
# includes a header of a higher one fails to compile ("No such file or directory"), and the build
# itself keeps the layers in their places.
set(CRM_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

# crm_layer(NAME [LINKS layer...] [LIBRARIES target...])
# makes the library crm_NAME of the sources in src/NAME, seeing its own folder and the folders of
# the layers it links (and theirs, transitively).
function(crm_layer name)
  cmake_parse_arguments(ARG "" "" "LINKS;LIBRARIES;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${name}/${excluded})
  endforeach()
  file(MAKE_DIRECTORY ${CRM_LAYER_ROOT}/${name})
  if(NOT EXISTS ${CRM_LAYER_ROOT}/${name}/${name})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${CRM_LAYER_ROOT}/${name}/${name} SYMBOLIC)
  endif()
  add_library(crm_${name} STATIC ${sources})
  target_include_directories(crm_${name} PUBLIC ${CRM_LAYER_ROOT}/${name})
  foreach(layer ${ARG_LINKS})
    target_link_libraries(crm_${name} PUBLIC crm_${layer})
  endforeach()
  target_link_libraries(crm_${name} PUBLIC ${ARG_LIBRARIES})
  set_property(GLOBAL APPEND PROPERTY CRM_LAYERS ${name})
  set_property(GLOBAL PROPERTY CRM_LAYER_LINKS_${name} ${ARG_LINKS})
endfunction()

# The layers that layer sees: itself and every layer it links, directly or through another.
function(crm_layers_seen layer out)
  set(seen ${layer})
  get_property(links GLOBAL PROPERTY CRM_LAYER_LINKS_${layer})
  foreach(link ${links})
    crm_layers_seen(${link} below)
    list(APPEND seen ${below})
  endforeach()
  list(REMOVE_DUPLICATES seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The proof that the layers hold, as a test: for every layer, one probe source per layer it must
# not see, each including a header of that layer, compiled as the layer's own sources are (same
# include path); every probe must fail to find its header. One probe per layer includes a header
# of each layer it does see and must compile.
function(crm_layer_probes)
  get_property(layers GLOBAL PROPERTY CRM_LAYERS)
  set(probe_dir ${CMAKE_BINARY_DIR}/layer-probes)
  set(wrong_targets)
  set(wrong_sources)
  set(right_targets)
  foreach(layer ${layers})
    crm_layers_seen(${layer} seen)
    set(right_includes)
    foreach(other ${layers})
      file(GLOB headers RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/${other}/*.h)
      list(SORT headers)
      list(GET headers 0 header)
      if(other IN_LIST seen)
        string(APPEND right_includes "#include \"${header}\"\n")
      else()
        set(source ${probe_dir}/${layer}_includes_${other}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
        add_library(probe_${layer}_${other} OBJECT EXCLUDE_FROM_ALL ${source})
        target_link_libraries(probe_${layer}_${other} PRIVATE crm_${layer})
        list(APPEND wrong_targets probe_${layer}_${other})
        list(APPEND wrong_sources ${layer}_includes_${other}.cpp)
      endif()
    endforeach()
    file(CONFIGURE OUTPUT ${probe_dir}/${layer}_sees.cpp CONTENT "${right_includes}")
    add_library(probe_${layer}_sees OBJECT EXCLUDE_FROM_ALL ${probe_dir}/${layer}_sees.cpp)
    target_link_libraries(probe_${layer}_sees PRIVATE crm_${layer})
    list(APPEND right_targets probe_${layer}_sees)
  endforeach()
  add_test(NAME layers COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR} "-DWRONG_TARGETS=${wrong_targets}" "-DWRONG_SOURCES=${wrong_sources}"
    "-DRIGHT_TARGETS=${right_targets}" -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
  set_tests_properties(layers PROPERTIES TIMEOUT 900)
endfunction()
