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
endfunction()
