# The component's code is built in layers (CONTRIBUTING.md draws them). A layer's headers are
# reached as "folder/name.h" through an include root of its own in the build tree, and a
# layer's code sees exactly its own headers and those of the layers it uses. So an include
# across a layer that was not declared fails to compile, and since a layer may only use
# layers defined before it, the layers cannot be declared in a circle.

# opalsong_include_root(TARGET ROOT FOLDER [HEADERS...]): the INTERFACE target TARGET, whose
# include root (build-tree folder include-roots/ROOT) holds FOLDER: the whole source folder,
# or, with HEADERS (absolute paths), a folder of links to just those files.
function(opalsong_include_root target root_name folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${root_name})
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
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${root})
endfunction()

# opalsong_folder_headers(FOLDER [HEADERS...]): the INTERFACE target opalsong_FOLDER_headers,
# whose include root holds FOLDER, whole or just HEADERS (absolute paths).
function(opalsong_folder_headers folder)
  opalsong_include_root(opalsong_${folder}_headers ${folder} ${folder} ${ARGN})
endfunction()

# opalsong_layer(NAME [STATIC] [FOLDER folder] [FILES name...] [USES target...]): one layer
# of the component, from FOLDER (NAME when not given): the whole folder, or only the concepts
# FILES names (each the pair name.h and name.cpp, or either alone).
#   opalsong_NAME_headers   INTERFACE: the include root with the layer's headers
#   opalsong_NAME           OBJECT, when the layer has code (STATIC: a static library, for a
#                           layer that programs outside the component link too): compiled
#                           with its own headers and the usage requirements of USES (the
#                           layers beneath it, and libraries), all private, so that a layer
#                           above sees only this layer's own headers
# Every target that USES names must already be defined. The component module and the tests
# link the objects of every layer (see opalsong_core in component/).
function(opalsong_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "STATIC" "FOLDER" "FILES;USES")
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${name})
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/${ARG_FOLDER})
  set(headers)
  set(sources)
  if(ARG_FILES)
    foreach(file ${ARG_FILES})
      if(NOT EXISTS ${dir}/${file}.h AND NOT EXISTS ${dir}/${file}.cpp)
        message(FATAL_ERROR "layer ${name}: ${ARG_FOLDER}/ has no ${file}.h or ${file}.cpp")
      endif()
      if(EXISTS ${dir}/${file}.h)
        list(APPEND headers ${dir}/${file}.h)
      endif()
      if(EXISTS ${dir}/${file}.cpp)
        list(APPEND sources ${dir}/${file}.cpp)
      endif()
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  foreach(used ${ARG_USES})
    if(NOT TARGET ${used})
      message(FATAL_ERROR "layer ${name} uses ${used}, which is not defined before it: a layer "
        "uses only layers beneath it, and those are defined first")
    endif()
  endforeach()

  opalsong_include_root(opalsong_${name}_headers ${name} ${ARG_FOLDER} ${headers})
  if(sources)
    if(ARG_STATIC)
      add_library(opalsong_${name} STATIC ${sources})
    else()
      add_library(opalsong_${name} OBJECT ${sources})
    endif()
    target_link_libraries(opalsong_${name} PUBLIC opalsong_${name}_headers PRIVATE ${ARG_USES})
    set_property(GLOBAL APPEND PROPERTY OPALSONG_LAYER_LIBRARIES opalsong_${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY OPALSONG_LAYERS ${name})
endfunction()
