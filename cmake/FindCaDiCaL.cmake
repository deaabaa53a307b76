# Finds CaDiCaL (Debian's libcadical-dev): the imported target CaDiCaL::CaDiCaL.
include(${CMAKE_CURRENT_LIST_DIR}/ImportedLibrary.cmake)
vorbix_imported_library(CaDiCaL CaDiCaL::CaDiCaL CADICAL cadical.hpp libcadical.a cadical)
