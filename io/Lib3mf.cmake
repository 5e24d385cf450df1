# PkgConfig::LIB3MF, linkable on Debian: lib3MF.pc asks for -lzip, yet
# lib3mf-dev does not bring libzip's development files. lib3MF.so links
# libzip itself, so only the libraries pkg-config actually found are kept.
pkg_check_modules(LIB3MF REQUIRED IMPORTED_TARGET lib3MF)
get_target_property(_kelp_lib3mf_all PkgConfig::LIB3MF INTERFACE_LINK_LIBRARIES)
set(_kelp_lib3mf_found)
foreach(_kelp_lib IN LISTS _kelp_lib3mf_all)
  if(IS_ABSOLUTE "${_kelp_lib}" AND EXISTS "${_kelp_lib}")
    list(APPEND _kelp_lib3mf_found "${_kelp_lib}")
  endif()
endforeach()
set_target_properties(PkgConfig::LIB3MF PROPERTIES INTERFACE_LINK_LIBRARIES "${_kelp_lib3mf_found}")
