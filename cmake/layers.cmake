# tavrix_layer(NAME FOLDER [LINKS...]): the static library tavrix_NAME of FOLDER/*.cpp (a program's
# main.cpp left out), linking LINKS publicly.
#
# Sources include headers by their path from the repository root ("storage/file.h"). The library's
# include path is a folder of the build tree that holds a link to FOLDER alone, so its sources and
# everything that links it see FOLDER and the folders of the layers it links, and nothing else:
# "#include "app/settings.h"" in a storage source does not compile.
function(tavrix_layer name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(tavrix_${name} STATIC ${sources})
  tavrix_expose(tavrix_${name} ${name} ${folder})
  target_link_libraries(tavrix_${name} PUBLIC ${ARGN})
endfunction()

# Adds FOLDER (relative to the source root) to TARGET's public include path through a link in the
# build tree's include/KEY folder.
function(tavrix_expose target key folder)
  set(root ${CMAKE_BINARY_DIR}/include/${key})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
