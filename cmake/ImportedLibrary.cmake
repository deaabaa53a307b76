# vorbix_imported_library(PACKAGE TARGET PREFIX HEADER LIBRARY_NAME...): the body of a find
# module for a library of one header directory and one library file. Finds HEADER and the
# first of the library names (cache variables PREFIX_INCLUDE_DIR and PREFIX_LIBRARY), reports
# PACKAGE as found or not, and defines the imported target TARGET that carries both.
macro(vorbix_imported_library package target prefix header)
  find_path(${prefix}_INCLUDE_DIR ${header})
  find_library(${prefix}_LIBRARY NAMES ${ARGN})
  include(FindPackageHandleStandardArgs)
  find_package_handle_standard_args(${package} REQUIRED_VARS ${prefix}_LIBRARY ${prefix}_INCLUDE_DIR)
  if(${package}_FOUND AND NOT TARGET ${target})
    add_library(${target} UNKNOWN IMPORTED)
    set_target_properties(${target} PROPERTIES
      IMPORTED_LOCATION "${${prefix}_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${${prefix}_INCLUDE_DIR}")
  endif()
  mark_as_advanced(${prefix}_INCLUDE_DIR ${prefix}_LIBRARY)
endmacro()
