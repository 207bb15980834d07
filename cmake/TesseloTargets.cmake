# The helpers that define Tesselo's targets, shared by the main build and the fuzz build.

# Warnings are set per target and kept private to it.
function(tesselo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TESSELO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# One static library per subsystem folder, with an alias. `src/` is the one include root, so
# every include names the folder it comes from ("idx/IdxHeader.h").
function(tesselo_library name)
  add_library(tesselo_${name} STATIC ${ARGN})
  add_library(tesselo::${name} ALIAS tesselo_${name})
  target_include_directories(tesselo_${name} PUBLIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src)
  tesselo_warnings(tesselo_${name})
endfunction()

# Every library that `target` links, directly or through others.
function(tesselo_link_closure target out)
  set(seen ${${out}})
  get_target_property(real ${target} ALIASED_TARGET)
  if(real)
    set(target ${real})
  endif()
  if(target IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(TARGET ${link})
      tesselo_link_closure(${link} seen)
    else()
      list(APPEND seen ${link})
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Configuring fails when a Qt library creeps into the links of one of these libraries.
function(tesselo_require_no_qt)
  foreach(core IN LISTS ARGN)
    set(closure "")
    tesselo_link_closure(tesselo::${core} closure)
    foreach(link IN LISTS closure)
      if(link MATCHES "^Qt")
        message(FATAL_ERROR "tesselo::${core} links ${link}, but the core libraries link no Qt")
      endif()
    endforeach()
  endforeach()
endfunction()
