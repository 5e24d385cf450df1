# kelp_library(target NAME name PART part HEADER_DIR dir HEADERS headers...
#              DESCRIPTION text [PC_REQUIRES modules...]
#              [PC_REQUIRES_PRIVATE modules...] [PC_LIBS_PRIVATE flags...])
#
# Makes a library of this project usable by others: the alias Kelp::<name>,
# position-independent code (static archives end up in shared libraries),
# the public headers as <kelp/<dir>/header>, and, with KELP_INSTALL, the
# install rules, the export set KelpGlyphs-<part> and kelp-<name>.pc.
#
# The headers are reached through symbolic links in the build tree, so that
# users see only the public headers, not the repository, and a header found
# through both paths is still one file for #pragma once.
include(GNUInstallDirs)

set(KELP_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include)

function(kelp_library target)
  cmake_parse_arguments(ARG "" "NAME;PART;HEADER_DIR;DESCRIPTION"
                        "HEADERS;PC_REQUIRES;PC_REQUIRES_PRIVATE;PC_LIBS_PRIVATE" ${ARGN})
  add_library(Kelp::${ARG_NAME} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${ARG_NAME}
    OUTPUT_NAME kelp_${ARG_NAME}
    POSITION_INDEPENDENT_CODE ON)
  # Position-independent code lets a shared library interpose any global
  # function, so the compiler would stop inlining our own calls within a file
  # (a tenth more instructions in the triangulators); nothing of ours is
  # meant to be replaced that way.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-fno-semantic-interposition>)
  # The public headers are C++17; the sources may use more.
  target_compile_features(${target} PUBLIC cxx_std_17)

  set(header_dir ${KELP_INCLUDE_ROOT}/kelp/${ARG_HEADER_DIR})
  file(REMOVE_RECURSE ${header_dir})
  file(MAKE_DIRECTORY ${header_dir})
  foreach(header IN LISTS ARG_HEADERS)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${header_dir}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${KELP_INCLUDE_ROOT}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

  if(NOT KELP_INSTALL)
    return()
  endif()
  install(TARGETS ${target} EXPORT KelpGlyphs-${ARG_PART} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelp/${ARG_HEADER_DIR})

  # The .pc file finds its prefix from where it lies, so that an install
  # with `cmake --install --prefix` elsewhere stays usable.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(KELP_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
    set(KELP_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
    set(KELP_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  else()
    file(RELATIVE_PATH up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
    string(REGEX REPLACE "/$" "" up "${up}")
    set(KELP_PC_PREFIX "\${pcfiledir}/${up}")
    set(KELP_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(KELP_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  string(REPLACE "_" "-" KELP_PC_NAME "kelp-${ARG_NAME}")
  set(KELP_PC_DESCRIPTION ${ARG_DESCRIPTION})
  set(KELP_PC_LIBRARY kelp_${ARG_NAME})
  list(JOIN ARG_PC_REQUIRES ", " KELP_PC_REQUIRES)
  list(JOIN ARG_PC_REQUIRES_PRIVATE ", " KELP_PC_REQUIRES_PRIVATE)
  list(JOIN ARG_PC_LIBS_PRIVATE " " KELP_PC_LIBS_PRIVATE)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kelp.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${KELP_PC_NAME}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${KELP_PC_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
