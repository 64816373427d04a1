# Every folder of the component is reached as "folder/name.h" through an include root of its
# own in the build tree, and each folder's code names the folders it may include. So a
# target sees exactly those folders, and an include across a layer that was not declared
# fails to compile.

# opalsong_folder_headers(FOLDER [HEADERS...]): the INTERFACE target opalsong_FOLDER_headers,
# whose include root holds FOLDER: the whole source folder, or, with HEADERS (absolute
# paths), a folder of links to just those files.
function(opalsong_folder_headers folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  if(ARGN)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header ${ARGN})
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
  else()
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  add_library(opalsong_${folder}_headers INTERFACE)
  target_include_directories(opalsong_${folder}_headers INTERFACE ${root})
endfunction()

# opalsong_folder_library(FOLDER USES folder... LIBRARIES target...): the OBJECT library
# opalsong_FOLDER from FOLDER/*.cpp, which may include its own headers and those of the
# folders it USES, and is compiled with the usage requirements of LIBRARIES; all of them
# private. The component module and the tests link these objects (see opalsong_core).
function(opalsong_folder_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "USES;LIBRARIES")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(opalsong_${folder} OBJECT ${sources})
  target_link_libraries(opalsong_${folder} PRIVATE opalsong_${folder}_headers)
  foreach(used ${ARG_USES})
    target_link_libraries(opalsong_${folder} PRIVATE opalsong_${used}_headers)
  endforeach()
  target_link_libraries(opalsong_${folder} PRIVATE ${ARG_LIBRARIES})
endfunction()
