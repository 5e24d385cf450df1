# The CMake package KelpGlyphs: one export set per part (see
# KelpGlyphsConfig.cmake.in), so that a user loads only the parts it names
# and needs only their dependencies. kelp_library() put the targets in.
include(CMakePackageConfigHelpers)

set(KELP_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KelpGlyphs)
set(KELP_INSTALLED_PARTS triangulation glyph_geometry)
if(TARGET kelp_model_io)
  list(APPEND KELP_INSTALLED_PARTS text_solids)
  # The config file rebuilds PkgConfig::LIB3MF the way the project does.
  install(FILES ${PROJECT_SOURCE_DIR}/io/Lib3mf.cmake DESTINATION ${KELP_CMAKE_INSTALL_DIR})
endif()

foreach(part IN LISTS KELP_INSTALLED_PARTS)
  install(EXPORT KelpGlyphs-${part} NAMESPACE Kelp:: FILE KelpGlyphs-${part}-targets.cmake
          DESTINATION ${KELP_CMAKE_INSTALL_DIR})
endforeach()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KelpGlyphsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KelpGlyphsConfig.cmake
  INSTALL_DESTINATION ${KELP_CMAKE_INSTALL_DIR}
  NO_SET_AND_CHECK_MACRO)
# A later minor version keeps the interface, a new major version may change
# it: a user asking for 0.2 gets any 0.x from 0.2 on, never 1.x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KelpGlyphsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KelpGlyphsConfig.cmake ${PROJECT_BINARY_DIR}/KelpGlyphsConfigVersion.cmake
        DESTINATION ${KELP_CMAKE_INSTALL_DIR})
